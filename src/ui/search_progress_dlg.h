#pragma once
// Dialog 140, "Поиск слов в текстах статей": the progress of a full-text search, with the issue
// searched and the button "Прервать". The object lives as long as the Search page and keeps the
// name of the issue shown last; its window exists only while a search is shown. GUI thread only.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace periscans {

class CSearchProgressDlg {
 public:
  static constexpr int kProgressId = 1024;
  static constexpr int kJournalId = 1023;
  // After a cancel the hidden window is destroyed by this timer or by the search's end.
  static constexpr int kTimerId = 1;
  static constexpr int kTimerDelayMs = 1000;

  CSearchProgressDlg();
  ~CSearchProgressDlg();
  CSearchProgressDlg(const CSearchProgressDlg&) = delete;
  CSearchProgressDlg& operator=(const CSearchProgressDlg&) = delete;

  // Creates and shows the window, owned by `owner` and centred on its screen, with the keyboard
  // focus: the bar runs from 1 to `issueCount` + 1 and stands at 1; the journal field shows
  // m_strJournal. `onCancel` is called when the user cancels (button, Escape or close box). A
  // window left from an earlier search is destroyed first.
  void Create(QWidget* owner, int issueCount, std::function<void()> onCancel);
  // The search of issue `index` (named `displayName`, Windows-1251) has begun: the bar stands at
  // its step (index + 2: full when the last issue begins) and the field shows the name. A
  // negative index ends the search: the window is destroyed. Nothing happens without a window.
  void OnSearchProgress(int index, const std::string& displayName = std::string());
  // The search has ended, `displayName` the last issue begun: the name is kept for the next
  // window, and this one, about to be destroyed, is not drawn again for it (a step of the bar is
  // painted at once, which the end of a short search would wait for).
  void OnSearchEnding(const std::string& displayName);
  // The cancel command: hides the window at once, reports the cancel and starts the timer.
  void OnCancel();
  void DestroyWindow();
  // The window, or null. Its controls are found by object name: "progressBar" (1024),
  // "journalField" (1023) and "cancelButton" (2).
  QDialog* window() const { return m_wnd; }
  // The name of the issue searched last (Windows-1251): "Dudi" until a search reports one.
  const std::string& journal() const { return m_strJournal; }

 private:
  QProgressBar* m_progress = nullptr;  // null without a window
  QLineEdit* m_editJournal = nullptr;  // null without a window
  QPushButton* m_btnCancel = nullptr;  // null without a window
  std::string m_strJournal = "Dudi";   // Windows-1251
  QPointer<QDialog> m_wnd;
  std::function<void()> m_onCancel;
  QTimer m_timer;
};

}  // namespace periscans
