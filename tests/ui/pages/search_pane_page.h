#pragma once
// Drives the Search page (CSearchPane) as a user would: types words, sets the options and the
// mode, presses "Искать", picks result rows, and reads what the page and its progress dialog show.
// The controls are looked up by object name in the page's current window each time, so the object
// stays valid when the window is made anew (a tab switch); a control is null while there is no
// window.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "ui/choice_list.h"
#include "ui/search_pane.h"

namespace periscans {

class SearchPanePage {
 public:
  explicit SearchPanePage(CSearchPane& pane) : pane_(&pane) {}

  CSearchPane& pane() const { return *pane_; }
  QWidget* window() const { return pane_->window(); }

  // The controls of the page's window.
  QLabel* wordsLabel() const { return Find<QLabel>("wordsLabel"); }
  QComboBox* wordsBox() const { return Find<QComboBox>("wordsBox"); }
  QLineEdit* wordsField() const { return wordsBox() ? wordsBox()->lineEdit() : nullptr; }
  QCheckBox* wholeWordCheck() const { return Find<QCheckBox>("wholeWordCheck"); }
  QCheckBox* matchCaseCheck() const { return Find<QCheckBox>("matchCaseCheck"); }
  QPushButton* searchButton() const { return Find<QPushButton>("searchButton"); }
  QGroupBox* whereGroup() const { return Find<QGroupBox>("whereGroup"); }
  QRadioButton* inTitlesRadio() const { return Find<QRadioButton>("inTitlesRadio"); }
  QRadioButton* inTextRadio() const { return Find<QRadioButton>("inTextRadio"); }
  QLabel* resultsLabel() const { return Find<QLabel>("resultsLabel"); }
  CChoiceList* resultList() const { return Find<CChoiceList>("resultList"); }
  // "Ничего не найдено" in the result list's first row, shown while the last search found nothing.
  QLabel* nothingFoundNote() const { return Find<QLabel>("nothingFoundNote"); }

  // Types `words`, sets the options, picks the mode by a click and presses "Искать".
  void Search(const QString& words, bool inText = false, bool wholeWord = false,
              bool matchCase = false) const;
  void TypeWords(const QString& words) const { wordsField()->setText(words); }
  void PressSearch() const { searchButton()->click(); }

  // What the page shows.
  QStringList ResultRows() const;
  QStringList HistoryRows() const;
  bool resultSelected() const { return pane_->hasSelection(); }
  const std::vector<int>& foundIssues() const { return pane_->foundIssues(); }
  const std::string& phrase() const { return pane_->phrase(); }
  const SearchHistory& history() const { return pane_->history(); }
  bool inTitles() const { return pane_->inTitles(); }
  bool startsInText() const { return pane_->startsInText(); }
  bool wholeWord() const { return pane_->wholeWord(); }
  bool matchCase() const { return pane_->matchCase(); }
  bool searchRunning() const { return pane_->searchRunning(); }
  FullTextSearchThread* textSearch() const { return pane_->textSearch(); }

  // The progress dialog of a text search: its window (null when none is shown), its controls and
  // the name of the issue searched last (Windows-1251).
  QDialog* progressWindow() const { return pane_->progressDialog().window(); }
  QProgressBar* progressBar() const { return FindInProgress<QProgressBar>("progressBar"); }
  QLineEdit* journalField() const { return FindInProgress<QLineEdit>("journalField"); }
  QPushButton* cancelButton() const { return FindInProgress<QPushButton>("cancelButton"); }
  const std::string& lastJournal() const { return pane_->progressDialog().journal(); }

 private:
  template <typename T>
  T* Find(const char* name) const {
    QWidget* wnd = pane_->window();
    return wnd ? wnd->findChild<T*>(QLatin1String(name)) : nullptr;
  }
  template <typename T>
  T* FindInProgress(const char* name) const {
    QDialog* wnd = progressWindow();
    return wnd ? wnd->findChild<T*>(QLatin1String(name)) : nullptr;
  }

  CSearchPane* pane_;
};

inline void SearchPanePage::Search(const QString& words, bool inText, bool wholeWord, bool matchCase) const {
  TypeWords(words);
  wholeWordCheck()->setChecked(wholeWord);
  matchCaseCheck()->setChecked(matchCase);
  (inText ? inTextRadio() : inTitlesRadio())->click();
  PressSearch();
}

inline QStringList SearchPanePage::ResultRows() const {
  QStringList rows;
  const QListWidget* list = resultList();
  for (int r = 0; list != nullptr && r < list->count(); ++r) {
    rows << list->item(r)->text();
  }
  return rows;
}

inline QStringList SearchPanePage::HistoryRows() const {
  QStringList rows;
  const QComboBox* box = wordsBox();
  for (int r = 0; box != nullptr && r < box->count(); ++r) {
    rows << box->itemText(r);
  }
  return rows;
}

}  // namespace periscans
