#pragma once
// The article list: the right pane of the main window. It paints the current issue's articles
// (issue mode) or the current favourites section's items (favourites mode) itself, in the five
// fonts and colours of the host's FontSet, keeps each title block's rectangle for hit tests, and
// scrolls with its own 13-pixel scroll bar, four keys and the mouse wheel.
//
// From the keyboard, Ctrl+Down / Ctrl+Up move a cursor from entry to entry and select it as a left
// press would, Return opens the cursor's entry as a double click does, and Shift+F10 or the Menu key
// start the favourites gesture of a right press on it. Assistive technology sees the view as a list
// with one child per entry (ui/foliant_view_accessible.h).
//
// The host (the main frame) owns the catalogue, the favourites and the fonts and must outlive
// the view. GUI thread only; entry states may be changed by a search worker meanwhile and show
// at the next paint.
#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/article_list.h"
#include "ui/article_list_layout.h"
#include "ui/article_view_host.h"
#include "ui/favorites_dialogs.h"

namespace periscans {

class CFoliantView : public QWidget {
  Q_OBJECT

 public:
  // The metrics of the title font read at the latest paint; the character height is the line
  // step of scrolling (0 before the first paint).
  struct TextMetrics {
    int tmHeight = 0;  // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmExternalLeading = 0;
  };

  static constexpr int kScrollBarWidth = 13;
  static constexpr int kScrollBarId = 1124;
  // The strip at the right edge that scrolling does not repaint (the scroll bar's).
  static constexpr int kScrollStrip = 15;
  static constexpr int kTimerId = 1;
  static constexpr int kTimerDelayMs = 50;
  // The mark of a selected or found entry: a bar in the left margin, beside its title block.
  static constexpr int kMarkLeft = 2;
  static constexpr int kMarkWidth = 5;

  explicit CFoliantView(ArticleViewHost& host, QWidget* parent = nullptr);
  ~CFoliantView() override;

  // The list index shown by the latest paint (or layout) of any article view (-1 at start). A paint
  // that finds another current index scrolls back to the top.
  static int lastPaintedIndex;

  // What identifies the list on show: a change of any part is a new list.
  struct ListKey {
    bool issueMode = true;
    int index = -1;
    const void* entries = nullptr;
    int count = 0;
    bool operator==(const ListKey&) const = default;
  };

  // True: issue mode; false: favourites mode. Set by the Favourites page (through the frame).
  bool issueMode() const { return m_bIssueMode; }
  // Changes the mode; nothing repaints.
  void setIssueMode(bool issueMode) { m_bIssueMode = issueMode; }

  // The handlers of the mouse, key, scroll-bar and timer events, in the units the events carry.
  // `flags` holds the buttons and modifier keys down (0 for the view's own synthetic press).
  void OnLButtonDown(unsigned flags, const QPoint& point);
  void OnLButtonDblClk(const QPoint& point);
  void OnRButtonDown(const QPoint& point);
  void OnVScroll(ScrollCode code, int thumb);
  void OnKeyDown(int key);
  void OnTimer();

  // The entries of the current list a user can reach (up to the end mark); 0 without a list.
  int EntryCount();
  ListKey CurrentListKey();
  // The keyboard's current entry of the current list, or -1.
  int keyboardEntry();
  // Selects entry `index` as a left press on it would, makes it the keyboard's current entry and
  // scrolls it into view. Nothing for an index outside the list.
  void SelectEntry(int index);
  // Opens entry `index` as a double click on it does (selecting it first, as the press of the
  // double click would).
  void OpenEntry(int index);
  // Runs the gesture of a right press on entry `index` (at its title block's top left corner),
  // brought into view first. Nothing for an entry whose title block is empty.
  void ShowEntryMenu(int index);
  // Where entry `index`'s title block was drawn last, in view coordinates, clipped to the view;
  // empty when it is not on the screen.
  QRect EntryRect(int index);
  // Rectangle of entry `index` of the current list as last laid out, in view coordinates (no check
  // of the index).
  Rect StoredRect(int index);
  // The found text of entry `index` of the current list: in issue mode, for an article the latest
  // text search found, while the host shows found text. Null otherwise, or when it has none.
  const std::vector<Snippet>* EntryFoundText(int index);

  // VisitCurrentList on the host's lists in the view's mode, the issue's entries as the view keeps
  // them.
  template <typename Fn>
  bool VisitList(Fn&& fn) {
    return VisitCurrentList(m_host.catalogue(), m_host.favorites(), m_host.currentList(), m_bIssueMode,
                            m_shown, std::forward<Fn>(fn));
  }

  // Scrolls the current list to offset `pos`, kept within 0 and the limit (the list laid out at
  // the view's present size first).
  void ScrollTo(int pos);
  // What the list is drawn on: the colour its text colours read on (ArticleListBackground).
  QColor ListBackground() const;

  ArticleViewHost& host() const { return m_host; }
  const ArticleListLayout& layout() const { return m_layout; }
  int scrollPos() const { return m_nScrollPos; }
  int scrollLimit() const { return m_nScrollLimit; }
  int savedState() const { return m_nSavedState; }
  const TextMetrics& textMetrics() const { return m_tm; }
  QScrollBar& scrollBar() { return m_wndScrollBar; }
  QTimer& tickTimer() { return m_timer; }

  // Button and modifier flags of a mouse event in the form OnLButtonDown takes.
  static constexpr unsigned kLeftButtonFlag = 0x0001;
  static constexpr unsigned kRightButtonFlag = 0x0002;
  static constexpr unsigned kShiftFlag = 0x0004;
  static constexpr unsigned kControlFlag = 0x0008;
  static constexpr unsigned kMiddleButtonFlag = 0x0010;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The frame still sets and reads the mode here directly.
  friend class CMainFrame;

  // The favourites gestures of a right press: in issue mode the article under the point goes to a
  // section chosen or named in dialog 137; in favourites mode the item under the point goes after
  // dialog 141 confirms it. A point on no article (or on the end mark) opens no dialog. Both end
  // by restarting the tick timer, whatever the outcome.
  void AddToFavorites(const QPoint& point);
  void DeleteFromFavorites(const QPoint& point);
  void RestartTimer();
  // Lays the current list out at the current offset (drawing it when `painter` is given, the blocks
  // outside `dirty` left out): the entries' rectangles, m_tm, the limit and the scroll range. Resets
  // the offset first when the list index differs from the last one shown. False without a list.
  bool LayOut(QPainter* painter, const QRect& dirty);
  void DrawFocusCue(QPainter& painter);
  void PaintBackground(QPainter& painter, const QRect& dirty);
  // The marks of the selected and the found entries laid out last (a solid and a hollow bar).
  void PaintStateMarks(QPainter& painter);
  // Notices a change of list: the keyboard cursor goes and assistive technology is told.
  void SyncList();
  void MoveCursor(int step);
  void SetCursor(int index);
  void ScrollIntoView(int index);
  // Runs `change` (which changes entry states) and announces each entry selected or deselected.
  template <typename Fn>
  void ChangeSelection(Fn&& change);
  std::vector<bool> SelectedEntries();
  // Which entries of the current list are articles the search found (a selected one by the state
  // it had before it was selected, as its description tells).
  std::vector<bool> FoundEntries();
  // Tells assistive technology of each entry whose found mark changed since the list was last
  // laid out: a search marks the entries from its worker, so nothing else notices.
  void AnnounceFoundChanges();
  // Lays out and draws (with `painter`) the found text of entry `k` below its title block `box`,
  // when it has one: its height, else 0. Records where it went for the tooltip.
  int PlaceFoundText(QPainter* painter, size_t k, const std::vector<bool>& found, const Rect& box,
                     const QRect& dirty);
  // The tooltip of the point: all the found text of the entry there.
  bool ShowFoundTextTip(const QPoint& point, const QPoint& globalPoint);
  // The tallest a block is laid out: what the tallest screen shows.
  int BlockHeightLimit() const;
  void OnScrollBarAction(int action);
  // The client area less the scroll bar's strip: what scrolling repaints.
  QRect TextArea() const;

  ArticleViewHost& m_host;
  bool m_bIssueMode = true;     // see issueMode()
  CFavSectionDlg m_dlgSection;  // keeps the section name confirmed last
  QScrollBar m_wndScrollBar;
  bool m_bScrollBarCreated = false;
  int m_nScrollPos = 0;
  int m_nScrollLimit = 0;
  int m_nSavedState = Plain;
  TextMetrics m_tm;
  QTimer m_timer;
  ArticleListLayout m_layout;
  ShownIssue m_shown;  // the rectangles of the issue on show
  ListKey m_listKey;
  int m_nCursor = -1;
  std::vector<bool> m_foundToldOf;      // FoundEntries() as last announced, for m_listKey's list
  int m_nWheelDelta = 0;                // eighths of a degree not yet scrolled
  std::vector<QRect> m_foundTextRects;  // per entry, where its found text was laid out last
};

}  // namespace periscans
