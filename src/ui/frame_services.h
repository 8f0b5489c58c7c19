#pragma once
// The outside services the main window and its panes use. GUI thread only.
#include <functional>
#include <memory>

#include "core/scan.h"
#include "core/session.h"
#include "core/types.h"
#include "ui/text_index_thread.h"

namespace periscans {

class CacheFolder;
class CatalogueScan;
class DesktopOpener;
class FontChooser;

// The services the frame and its panes use; none is owned, all outlive the frame.
struct FrameServices {
  RegistryStore* registry = nullptr;
  DesktopOpener* opener = nullptr;
  FolderPrompt* prompt = nullptr;
  Clipboard* clipboard = nullptr;  // may be null
  ChmUnpacker* chm = nullptr;      // may be null: .chm issues are then left packed
  MessageReporter* reporter = nullptr;
  FontChooser* fontChooser = nullptr;  // may be null: the desktop's font dialog is used
  // May be null: a working directory whose folders no journal type recognises gets no proposal.
  JournalTypesProposer* proposer = nullptr;
  // Called when the folder prompt limit is reached while building the catalogue. The program's
  // own handler ends the process (exit code 1); when it returns, the catalogue stays empty.
  std::function<void()> onGiveUp;
  // The Contents page lists the working directory and reads the contents pages on a worker thread
  // and fills its list when they are read (the program does so; see CatalogueLoader). Otherwise
  // the catalogue is built in place, before the page's window is made.
  bool buildInBackground = false;
  // How long a build on the worker thread runs before the status bar says what it is doing.
  int buildStatusDelayMs = 300;
  // With buildInBackground: hands over, once, a scan started with the program for the stored
  // working directory (null when there is none), which the first build goes on with when it is
  // the scan it would start (CatalogueLoader::Offer).
  std::function<std::shared_ptr<CatalogueScan>()> startScan;
  // May be null: no text index. Otherwise the window keeps the text index of its working directory
  // there: it builds or updates it in the background each time the catalogue has been built (and
  // after a text search that found it missing, unreadable or behind the files), and its text
  // searches use it (core/text_index.h).
  const CacheFolder* cacheFolder = nullptr;
  // Handed to every build of the text index (TextIndexThread::ProgressObserver); tests hold a build
  // with it.
  TextIndexThread::ProgressObserver indexObserver;
};

}  // namespace periscans
