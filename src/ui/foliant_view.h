#pragma once
// The article list: the right pane of the main window. It paints the current issue's articles
// (issue mode) or the current favourites section's items (favourites mode) itself, in the five
// fonts and colours of the host's FontSet, keeps each title block's rectangle in the entry for
// hit tests, and scrolls with its own 13-pixel scroll bar and four keys.
//
// The host (the main frame) owns the catalogue, the favourites and the fonts and must outlive
// the view. GUI thread only; entry states may be changed by a search worker meanwhile and show
// at the next paint.
#include <QPoint>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "core/article_list.h"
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

  explicit CFoliantView(ArticleViewHost& host, QWidget* parent = nullptr);
  ~CFoliantView() override;

  // The list index shown by the latest paint of any article view (-1 at start). A paint that
  // finds another current index scrolls back to the top.
  static int lastPaintedIndex;

  // True: issue mode; false: favourites mode. Set by the Favourites page.
  bool m_bIssueMode = true;

  // The handlers of the mouse, key, scroll-bar and timer events, in the units the events carry.
  // `flags` holds the buttons and modifier keys down (0 for the view's own synthetic press).
  void OnLButtonDown(unsigned flags, const QPoint& point);
  void OnLButtonDblClk(const QPoint& point);
  void OnRButtonDown(const QPoint& point);
  void OnVScroll(ScrollCode code, int thumb);
  void OnKeyDown(int key);
  void OnTimer();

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

 private:
  // The favourites gestures of a right press: in issue mode the article under the point goes to a
  // section chosen or named in dialog 137; in favourites mode the item under the point goes after
  // dialog 141 confirms it. A point on no article (or on the end mark) opens no dialog. Both end
  // by restarting the tick timer, whatever the outcome.
  void AddToFavorites(const QPoint& point);
  void DeleteFromFavorites(const QPoint& point);
  void RestartTimer();
  void OnScrollBarAction(int action);
  // The client area less the scroll bar's strip: what scrolling repaints.
  QRect TextArea() const;

  ArticleViewHost& m_host;
  CFavSectionDlg m_dlgSection;  // keeps the section name confirmed last
  QScrollBar m_wndScrollBar;
  bool m_bScrollBarCreated = false;
  int m_nScrollPos = 0;
  int m_nScrollLimit = 0;
  int m_nSavedState = Plain;
  TextMetrics m_tm;
  QTimer m_timer;
};

}  // namespace periscans
