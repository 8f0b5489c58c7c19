#pragma once
// The window-system services on Qt. GUI thread only.
#include <QPointer>
#include <QWidget>

#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/folder_prompt.h"
#include "platform/reports.h"

namespace periscans {

// QDesktopServices::openUrl: http, https, file and mailto text as a URL, anything else as a local
// path (QUrl::fromLocalFile), so no text ever reaches a shell.
class QtDesktopOpener : public DesktopOpener {
 public:
  bool Open(const std::string& location) override;
};

// QFileDialog::getExistingDirectory, owned by `parent` (may be null). A start folder that does not
// exist leaves the choice of the first folder shown to the dialog.
class QtFolderPrompt : public FolderPrompt {
 public:
  explicit QtFolderPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override;

 private:
  QPointer<QWidget> parent_;
};

class QtClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override;
};

// QMessageBox with the caption, text and icon given (error = Critical, warning = Warning).
class QtMessageReporter : public MessageReporter {
 public:
  explicit QtMessageReporter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void Report(const std::string& text, const std::string& caption, ReportIcon icon) override;

 private:
  QPointer<QWidget> parent_;
};

// True when `location` is handed over as a URL rather than as a local path.
bool IsUrlLocation(const std::string& location);

}  // namespace periscans
