#pragma once
// The Search page (tab "Поиск", dialog 131): words typed into a box with the history of the last
// five, two options, the choice between the article titles and the article texts, and the list
// of the issues with hits. Picking a row shows that issue in the article list, its found articles
// in the found style; a double click opens the issue's start page.
//
// The page object lives as long as the left view and keeps the words, the options, the history,
// the result table and the progress dialog; its window exists only while the tab is current and
// starts in title mode each time. The title search runs at once; the text search runs on a worker
// (FullTextSearchThread) with the progress dialog, one at a time ("Искать" is disabled meanwhile),
// and is stopped when the window goes. GUI thread only.
#include <QFont>
#include <QPointer>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/search_history.h"
#include "platform/qt/dialog_units.h"
#include "ui/choice_list.h"
#include "ui/full_text_search_thread.h"
#include "ui/left_view.h"
#include "ui/search_progress_dlg.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace periscans {

class SearchPaneHost;

class CSearchPane : public CPagePane {
 public:
  // Control ids of dialog 131.
  enum ControlId {
    kResultsId = 1001,
    kSearchId = 1003,
    kWholeWordId = 1005,
    kMatchCaseId = 1006,
    kWordsId = 1007,
    kWordsLabelId = 1009,
    kResultsLabelId = 1010,
    kInTitlesId = 1013,
    kInTextId = 1014,
    kWhereId = 1022,
  };
  // The height the layout gives the word box.
  static constexpr int kWordBoxHeight = 20;

  // The dialog units of the page's template in `font`.
  static DialogUnits TemplateUnits(const QFont& font);

  // `host` outlives the page.
  explicit CSearchPane(SearchPaneHost& host);
  // Stops a running text search and destroys the window.
  ~CSearchPane() override;

  // Creates the window over `parent`: the controls take the words and options kept, the history
  // fills the word box's list in alphabetical order, title mode is chosen, the list is empty.
  QWidget* Create(QWidget* parent) override;
  // Stops a running text search first; m_bResultSelected becomes false.
  void DestroyWindow() override;
  QWidget* window() const override { return m_wnd; }
  bool hasSelection() const override { return m_bResultSelected; }

  // The button "Искать" (and Enter on the page): searches the words typed, in the titles at once
  // or in the texts on the worker. Nothing while a text search runs.
  void OnSearch();
  // Stops a running text search and waits until its worker has ended; the rows listed so far
  // stay. Nothing when none runs.
  void StopSearch();
  // Empties the result list and table: their rows name issues of a catalogue about to change.
  void ForgetResults();
  bool searchRunning() const;
  // Takes the words and options the controls show into the members (as before a search). Nothing
  // without a window.
  void KeepControls();

  // The status bar's texts (the first also in the result list's name).
  static const QString kNothingFound;
  static const QString kTextSearchRuns;
  // "Найдено статей: N, номеров: M".
  static QString FoundText(int articles, int issues);
  // What a text search could not read, added to the outcome in the status bar: empty when it read
  // every article file; else "; не удалось прочитать файлов статей: N" and/or that it ended early
  // for want of file descriptors.
  static QString ProblemsText(const FullTextProblems& problems);
  // What became of the text index, added to the outcome after ProblemsText: empty when none was
  // asked for or when it held every file; "; указатель текстов статей ещё не построен" when there
  // was none, "; указатель текстов статей не читается и будет построен заново" when it could not
  // be used, "; прочитано файлов вне указателя текстов: N" for the files changed or added since it
  // was built.
  static QString IndexText(FullTextSearchThread::IndexUse use, const FullTextProblems& problems);

  // The words, the options and the mode a page shows or will show, and the history.
  const SearchHistory& history() const { return m_strHistory; }
  bool inTitles() const { return m_bInTitles; }
  bool startsInText() const { return m_bStartInText; }
  bool wholeWord() const { return m_bWholeWord != 0; }
  bool matchCase() const { return m_bMatchCase != 0; }
  // Row r of the result list shows issue foundIssues()[r].
  const std::vector<int>& foundIssues() const { return m_pFoundIssues; }
  // The phrase of the last search as searched (lower-cased unless case is matched).
  const std::string& phrase() const { return m_strPhrase; }
  // The text search in hand (running, or ended and not yet cleared away), or null.
  FullTextSearchThread* textSearch() const { return m_search; }
  const CSearchProgressDlg& progressDialog() const { return m_dlgProgress; }
  // The font the next window is made in (the dialog font until set).
  void setPageFont(const QFont& font) { m_pageFont = font; }
  // Handed to every text search's worker from now on (FullTextSearchThread::IssueObserver).
  void setWorkerObserver(FullTextSearchThread::IssueObserver observer) {
    m_workerObserver = std::move(observer);
  }

 private:
  // The frame restores and saves the reader's session (history, options, mode) in these members.
  friend class CMainFrame;

  void OnInitDialog();
  // Dialog data exchange: `save` takes the controls' values into the members, else the reverse.
  void UpdateData(bool save);
  void OnSize();
  // Result `row` picked: the article list shows its issue and, with `handOver`, takes the keyboard.
  void OnSelChange(int row, bool handOver);
  void OnDblClk();
  void StartTextSearch();
  void OnTextSearchEnded();
  void AppendResult(int issue);
  // After a search: the counts in the status bar, or that nothing was found there and in the
  // list's accessible name; then what a text search could not read (ProblemsText) and what became
  // of the text index (IndexText).
  void ShowOutcome(const FullTextProblems& problems = {},
                   FullTextSearchThread::IndexUse indexUse = FullTextSearchThread::IndexUse::kNotAsked);
  void ShowHistoryRows();

  SearchPaneHost& m_host;
  QPointer<QFrame> m_wnd;

  // Controls; all null while there is no window. Their object names say what they are (the
  // control ids of dialog 131 in the comments).
  QLabel* m_stcWords = nullptr;           // "wordsLabel", 1009
  QComboBox* m_cbWords = nullptr;         // "wordsBox", 1007
  QCheckBox* m_chkWholeWord = nullptr;    // "wholeWordCheck", 1005
  QCheckBox* m_chkMatchCase = nullptr;    // "matchCaseCheck", 1006
  QPushButton* m_btnSearch = nullptr;     // "searchButton", 1003
  QGroupBox* m_grpWhere = nullptr;        // "whereGroup", 1022
  QRadioButton* m_radInTitles = nullptr;  // "inTitlesRadio", 1013
  QRadioButton* m_radInText = nullptr;    // "inTextRadio", 1014
  QLabel* m_stcResults = nullptr;         // "resultsLabel", 1010
  CChoiceList* m_lbResults = nullptr;     // "resultList", 1001
  // "Ничего не найдено" in the list's first row while the last search found nothing: an inert row
  // to the eye, a notification to assistive technology, announced as it appears.
  QLabel* m_stcNothingFound = nullptr;  // "nothingFoundNote"

  int m_bWholeWord = 0;
  int m_bMatchCase = 0;
  std::string m_strWords;  // Windows-1251, as typed
  SearchHistory m_strHistory;
  CSearchProgressDlg m_dlgProgress;
  // Row r of the result list shows issue m_pFoundIssues[r]; never longer than the catalogue
  // searched.
  std::vector<int> m_pFoundIssues;
  // The phrase of the last search as searched (lower-cased unless case is matched).
  std::string m_strPhrase;
  bool m_bResultSelected = false;
  bool m_bInTitles = true;
  // The next window starts in text mode (the mode of the previous run); cleared when it does.
  bool m_bStartInText = false;
  // The running text search, or null.
  QPointer<FullTextSearchThread> m_search;
  // The font the page's window is made in: the dialog font when unset.
  std::optional<QFont> m_pageFont;
  // Handed to every text search's worker (FullTextSearchThread::IssueObserver); none by default.
  FullTextSearchThread::IssueObserver m_workerObserver;
};

}  // namespace periscans
