#pragma once
// The left pane: a tab control with the pages "Оглавление", "Поиск" and "Избранное". The three
// page objects live as long as the view; only the current page has a window, laid exactly over
// the tab control's display area. GUI thread only.
#include <QFrame>
#include <QTabWidget>
#include <memory>

#include "ui/left_view_host.h"

namespace periscans {

class CContentsPane;
class CSearchPane;

// A page of the left pane: an object that lives as long as the view and a window that exists
// only while its tab is current.
class CPagePane {
 public:
  virtual ~CPagePane() = default;
  // Creates the page's window as a child of `parent` (none may exist yet) and initialises it.
  virtual QWidget* Create(QWidget* parent) = 0;
  // Destroys the window; the object and what it keeps stay. Nothing happens without a window.
  virtual void DestroyWindow() = 0;
  // The window, or null while the page is not shown.
  virtual QWidget* window() const = 0;
  // True while the page holds a selection the Read command can act on.
  virtual bool hasSelection() const { return false; }
  // Rebuilds what the window shows from the object's data (the favourites sections after one
  // disappeared). Nothing by default.
  virtual void Reload() {}
};

// The tab control; knows its display area (the rectangle inside the frame below the tabs).
class CTabCtrl : public QTabWidget {
 public:
  using QTabWidget::QTabWidget;
  // The display area in this control's coordinates.
  QRect DisplayRect() const;
};

class CLeftView : public QFrame {
 public:
  // Constructs the page objects (the Contents page loads the favourites), creates the tabs and the
  // Contents page window (which builds the catalogue). `host` outlives the view.
  CLeftView(LeftViewHost& host, QWidget* parent);
  ~CLeftView() override;

  // Moves the tab control over the view's client area and the current page over its display area;
  // the page comes right after the tabs in the Tab order.
  void LayoutPage();
  // Gives the keyboard focus to the current page (its list).
  void FocusCurrentPage();
  // The tab control's display area in the view's coordinates.
  QRect DisplayRect() const;
  int currentTab() const { return m_wndTab->currentIndex(); }
  // Makes tab `tab` current as a click on it would (its page window is made).
  void setCurrentTab(int tab) { m_wndTab->setCurrentIndex(tab); }

  // The three pages, which live as long as the view, and the one whose window is shown.
  CContentsPane& contentsPage() const { return *m_paneContents; }
  CSearchPane& searchPage() const { return *m_paneSearch; }
  CPagePane& favoritesPage() const { return *m_paneFavorites; }
  CPagePane* currentPage() const { return m_pCurrentPage; }
  bool contentsCurrent() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSelchangeTab(int tab);

  LeftViewHost& m_host;
  CTabCtrl* m_wndTab = nullptr;
  CPagePane* m_pCurrentPage = nullptr;
  std::unique_ptr<CContentsPane> m_paneContents;
  std::unique_ptr<CSearchPane> m_paneSearch;
  std::unique_ptr<CPagePane> m_paneFavorites;
};

}  // namespace periscans
