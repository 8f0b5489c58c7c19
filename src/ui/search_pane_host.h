#pragma once
// What the Search page needs from the window that holds it (the main frame): the catalogue, the
// article list it makes show a result, the opening of an issue, the commands whose state follows
// its selection and the owner of its progress dialog. GUI thread only; the host outlives the page.
#include <QString>
#include <optional>
#include <string>

#include "core/catalogue.h"
#include "core/match_text.h"
#include "platform/reports.h"
#include "ui/frame_model.h"
#include "ui/full_text_search_thread.h"
#include "ui/text_index_thread.h"

class QWidget;

namespace periscans {

class SearchPaneHost {
 public:
  virtual ~SearchPaneHost() = default;
  // The model: its current list is the issue the article list shows (-1: none).
  virtual FrameModel& model() = 0;
  // The model's catalogue.
  virtual Catalogue& catalogue() = 0;
  // Hands a link to OpenArticle (relative to the current issue when `inCatalogue`).
  virtual void openArticle(const std::string& link, bool inCatalogue) = 0;
  // The article list draws the current issue again (erased first).
  virtual void repaintArticleList() = 0;
  // The article list takes the keyboard focus.
  virtual void focusArticleList() = 0;
  // The page's selection changed: the commands that depend on it are re-evaluated.
  virtual void selectionChanged() = 0;
  // The window that owns the page's dialogs (the main window).
  virtual QWidget* dialogOwner() = 0;
  // Shows how a search went, or that one runs, in the status bar; an empty text gives back the
  // idle text.
  virtual void showSearchStatus(const QString& text) { (void)text; }
  // A search begins: a text search with `textQuery`, a title search with none. The article list
  // shows the found text of a text search's articles.
  virtual void searchBegins(const std::optional<SearchQuery>& textQuery) { (void)textQuery; }
  // Where a text search hands the found text of the issues it finds, as it reports them; none:
  // it takes no found text (the list does not show it).
  virtual FullTextSearchThread::FoundTextSink foundTextSink() { return {}; }
  // Shows the page's messages.
  virtual MessageReporter& reporter() = 0;
  // The text index a text search of the catalogue is to load (FullTextSearchThread); empty: it
  // reads every article file.
  virtual TextIndexPlace textIndexPlace() { return {}; }
  // A text search has ended, having found the index given as `use` tells and read `notIndexed`
  // article files the index held no record of: the host may bring the index up to date.
  virtual void textSearchIndexed(FullTextSearchThread::IndexUse use, int notIndexed) {
    (void)use;
    (void)notIndexed;
  }
};

}  // namespace periscans
