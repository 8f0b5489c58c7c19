#pragma once
// What the main window works on and shows: the catalogue, the favourites, the journal types and
// the current selection (the list the article list shows, issue or favourites section, and the
// entry of it clicked last). The frame owns the one model; the views and pages read and change it
// through their hosts and follow it by its signals. GUI thread only.
#include <QObject>
#include <vector>

#include "core/catalogue.h"
#include "core/favorites.h"
#include "core/types.h"

namespace periscans {

class FrameModel : public QObject {
  Q_OBJECT

 public:
  explicit FrameModel(QObject* parent = nullptr);

  Catalogue& catalogue() { return m_catalogue; }
  const Catalogue& catalogue() const { return m_catalogue; }
  FavoritesStore& favorites() { return m_favorites; }
  const FavoritesStore& favorites() const { return m_favorites; }
  // The table of journal types the catalogue is built from ("Настройка" edits it in place).
  std::vector<JournalType>& journalTypes() { return m_journalTypes; }
  const std::vector<JournalType>& journalTypes() const { return m_journalTypes; }

  // The list shown: an issue of the catalogue in issue mode, a favourites section otherwise; -1
  // for none. Setting another value emits currentListChanged.
  int currentList() const { return m_currentList; }
  void setCurrentList(int index);
  // True while the article list shows an issue (false: a favourites section). Setting another
  // value emits issueModeChanged; nothing repaints.
  bool issueMode() const { return m_issueMode; }
  void setIssueMode(bool issueMode);
  // The issue the Contents tab gets back when it becomes current again (kept while the Favourites
  // tab is current); -1 for none.
  int savedIssue() const { return m_savedIssue; }
  void setSavedIssue(int index) { m_savedIssue = index; }
  // Hands the current list over to tab `tab` as it becomes current (SwitchTab); `createPage`
  // makes the new page's window between the steps. Emits currentListChanged when it changed.
  template <typename CreatePage>
  void SwitchTo(int tab, CreatePage&& createPage);

  // The entry of the current list clicked last, which the Read command opens; none while
  // noArticleSelected() (a list was chosen and nothing of it clicked yet).
  bool noArticleSelected() const { return m_noArticleSelected; }
  int curArticle() const { return m_curArticle; }
  void articlePressed(int index);
  void forgetArticle() { m_noArticleSelected = true; }
  // Item `item` of the current favourites section was removed: the clicked item follows the
  // removal (none when it was the one removed).
  void articleRemoved(int item);

  // The catalogue was built, rebuilt or freed: emits catalogueChanged.
  void notifyCatalogueChanged() { emit catalogueChanged(); }

 signals:
  void currentListChanged(int index);
  void issueModeChanged(bool issueMode);
  void catalogueChanged();

 private:
  Catalogue m_catalogue;
  FavoritesStore m_favorites;
  std::vector<JournalType> m_journalTypes;
  int m_currentList = -1;
  bool m_issueMode = true;
  int m_savedIssue = -1;
  bool m_noArticleSelected = true;
  int m_curArticle = 0;
};

}  // namespace periscans

#include "core/frame_logic.h"

namespace periscans {

template <typename CreatePage>
void FrameModel::SwitchTo(int tab, CreatePage&& createPage) {
  const int before = m_currentList;
  SwitchTab(tab, m_currentList, m_savedIssue, std::forward<CreatePage>(createPage));
  if (m_currentList != before) {
    emit currentListChanged(m_currentList);
  }
}

}  // namespace periscans
