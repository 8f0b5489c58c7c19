#include "ui/foliant_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/favorites_edit.h"
#include "core/open_article.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "ui/article_list_colours.h"
#include "ui/foliant_view_accessible.h"
#include "ui/fonts.h"
#include "ui/found_text_line.h"

namespace periscans {

int CFoliantView::lastPaintedIndex = -1;

CFoliantView::CFoliantView(ArticleViewHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_dlgSection(this), m_wndScrollBar(Qt::Vertical, this) {
  // Everything is painted over the list's own background, erased before every paint.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  InstallFoliantViewAccessibility();

  m_wndScrollBar.setObjectName(QStringLiteral("scrollBar"));  // kScrollBarId
  // A first place at the right of the client area; the first resize puts it at the edge.
  const QRect client = rect();
  m_wndScrollBar.setGeometry(std::max(0, client.width() - 6 - kScrollBarWidth), 0, kScrollBarWidth,
                             std::max(0, client.height() - 40));
  // A new scroll-bar control has an empty range until the first paint sets one.
  m_wndScrollBar.setRange(0, 0);
  m_wndScrollBar.show();
  connect(&m_wndScrollBar, &QAbstractSlider::actionTriggered, this, &CFoliantView::OnScrollBarAction);
  m_bScrollBarCreated = true;
  m_nScrollPos = 0;

  m_timer.setSingleShot(true);
  m_timer.setInterval(kTimerDelayMs);
  m_timer.setObjectName(QStringLiteral("tickTimer"));  // timer kTimerId
  connect(&m_timer, &QTimer::timeout, this, &CFoliantView::OnTimer);
}

CFoliantView::~CFoliantView() = default;

void CFoliantView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_bScrollBarCreated) {
    m_wndScrollBar.setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    m_wndScrollBar.update();
  }
  // The text wraps anew at the new width; an offset beyond the new limit comes back to it.
  if (LayOut(nullptr, QRect())) {
    const int pos = std::clamp(m_nScrollPos, 0, std::max(m_nScrollLimit, 0));
    if (pos != m_nScrollPos) {
      m_nScrollPos = pos;
      m_wndScrollBar.setValue(m_nScrollPos);
      LayOut(nullptr, QRect());
      update();
    }
  }
}

QRect CFoliantView::TextArea() const {
  return QRect(0, 0, std::max(0, width() - kScrollStrip), height());
}

int CFoliantView::BlockHeightLimit() const {
  int tallest = height();
  for (const QScreen* screen : QGuiApplication::screens()) {
    tallest = std::max(tallest, screen->geometry().height());
  }
  return std::max(tallest, 1);
}

bool CFoliantView::LayOut(QPainter* painter, const QRect& dirty) {
  const int index = m_host.currentList();
  if (index != lastPaintedIndex) {
    lastPaintedIndex = index;
    m_nScrollPos = 0;
    m_wndScrollBar.setValue(0);
  }
  SyncList();

  // A changed FontSet shows at the next paint: the layout compares it every time.
  m_layout.Prepare(m_host.fontSet(), width() - kListLeftMargin - kListRightMargin, BlockHeightLimit());
  if (painter != nullptr) {
    painter->setFont(m_layout.font(FontSet::kArticleTitle));
    painter->setBackgroundMode(Qt::TransparentMode);
  }
  if (index < 0) {
    return false;
  }

  const Rect client{0, 0, width(), height()};
  const auto draw = [&](const TextBlock& block, FontSet::Element element, const Rect& box) {
    // Output is clipped to the box, which runs to the bottom of the view.
    const QRect area(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
    if (painter == nullptr || block.height() == 0 ||
        !(area & QRect(box.left, box.top, box.right - box.left, block.height())).intersects(dirty)) {
      return;
    }
    painter->save();
    painter->setClipRect(area);
    painter->setPen(m_layout.colour(element));
    block.Draw(*painter, area.topLeft());
    painter->restore();
  };
  int32_t limit = 0;
  m_foundTextRects.clear();
  const std::vector<bool> found = m_bIssueMode ? FoundEntries() : std::vector<bool>();
  const bool listed = VisitList([&](auto entries) {
    limit = PlaceList(entries, m_bIssueMode, client, m_nScrollPos,
                      [&](size_t k, FontSet::Element element, const Rect& box) {
                        const EntryLayout& entry = m_layout.Entry(k, entries[k].title, element);
                        const QFontMetrics fm(m_layout.font(element));
                        m_tm = TextMetrics{fm.height(), fm.ascent(), fm.descent(), fm.leading()};
                        draw(entry.title, element, box);
                        EntryHeights h{entry.title.height(), entry.hasSummary, 0};
                        // The found text goes between the title and the summary, as part of the
                        // block below the title.
                        Rect below = box;
                        below.top += h.title;
                        const int foundHeight = PlaceFoundText(painter, k, found, below, dirty);
                        if (foundHeight > 0) {
                          h.hasSummary = true;
                          h.summary = foundHeight;
                          below.top += foundHeight;
                        }
                        if (entry.hasSummary) {
                          draw(entry.summary, FontSet::kSummary, below);
                          h.summary += entry.summary.height();
                        }
                        return h;
                      });
  });
  if (!listed) {
    return false;
  }
  m_nScrollLimit = limit;
  m_wndScrollBar.setRange(0, m_nScrollLimit);
  return true;
}

const std::vector<Snippet>* CFoliantView::EntryFoundText(int index) {
  const int issue = m_host.currentList();
  if (!m_bIssueMode || issue < 0 || index < 0) {
    return nullptr;
  }
  const std::vector<bool> found = FoundEntries();
  if (static_cast<size_t>(index) >= found.size() || !found[static_cast<size_t>(index)]) {
    return nullptr;
  }
  const std::vector<Snippet>* text = m_host.foundText(issue, index);
  return text != nullptr && !text->empty() ? text : nullptr;
}

int CFoliantView::PlaceFoundText(QPainter* painter, size_t k, const std::vector<bool>& found, const Rect& box,
                                 const QRect& dirty) {
  const int issue = m_host.currentList();
  if (k >= found.size() || !found[k] || issue < 0) {
    return 0;
  }
  const std::vector<Snippet>* text = m_host.foundText(issue, static_cast<int>(k));
  if (text == nullptr || text->empty()) {
    return 0;
  }
  const FoundTextBlock block =
      FoundTextBlock::LayOut(text->front(), m_layout.font(FontSet::kSummary),
                             m_layout.colour(FontSet::kFoundTitle), box.right - box.left);
  const QRect area(box.left, box.top, box.right - box.left, block.height());
  if (m_foundTextRects.size() <= k) {
    m_foundTextRects.resize(k + 1);
  }
  m_foundTextRects[k] = area;
  if (painter != nullptr && area.intersects(dirty)) {
    painter->save();
    painter->setClipRect(QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)));
    painter->setPen(m_layout.colour(FontSet::kSummary));
    block.Draw(*painter, area.topLeft());
    painter->restore();
  }
  return block.height();
}

bool CFoliantView::ShowFoundTextTip(const QPoint& point, const QPoint& globalPoint) {
  const int count = EntryCount();
  for (int k = 0; k < count; ++k) {
    const bool onFoundText = static_cast<size_t>(k) < m_foundTextRects.size() &&
                             m_foundTextRects[static_cast<size_t>(k)].contains(point);
    if (!onFoundText && !EntryRect(k).contains(point)) {
      continue;
    }
    if (const std::vector<Snippet>* text = EntryFoundText(k)) {
      QToolTip::showText(globalPoint, FoundTextToolTip(*text), this);
      return true;
    }
    break;
  }
  QToolTip::hideText();
  return false;
}

bool CFoliantView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (!ShowFoundTextTip(help->pos(), help->globalPos())) {
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void CFoliantView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintBackground(painter, event->rect());
  LayOut(&painter, event->rect());
  PaintStateMarks(painter);
  AnnounceFoundChanges();
  if (hasFocus()) {
    DrawFocusCue(painter);
  }
}

QColor CFoliantView::ListBackground() const {
  return ArticleListBackground(m_host.fontSet(), palette().color(QPalette::Base));
}

void CFoliantView::PaintBackground(QPainter& painter, const QRect& dirty) {
  // The stored colours are meant for a light list: a dark desktop palette must not darken it.
  painter.fillRect(dirty, ListBackground());
}

void CFoliantView::PaintStateMarks(QPainter& painter) {
  // Selected and found entries differ by more than their colours: a bar in the left margin, solid
  // for the selected entry, hollow for a found one.
  const QColor ink = ArticleListInk(ListBackground());
  painter.save();
  painter.setClipping(false);
  VisitList([&](auto entries) {
    const int count = ReachableCount(entries, m_bIssueMode);
    for (int k = 0; k < count; ++k) {
      const int state = entries[static_cast<size_t>(k)].state;
      const Rect r = StoredRect(k);
      if ((state != Selected && state != Found) || r.bottom <= r.top || r.bottom <= 0 || r.top >= height()) {
        continue;
      }
      const QRect bar(kMarkLeft, r.top, kMarkWidth, r.bottom - r.top);
      if (state == Selected) {
        painter.fillRect(bar, ink);
      } else {
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
      }
    }
  });
  painter.restore();
}

void CFoliantView::DrawFocusCue(QPainter& painter) {
  QRect cue;
  const int cursor = keyboardEntry();
  if (cursor >= 0) {
    const Rect r = StoredRect(cursor);
    cue = QRect(QPoint(r.left - 3, r.top), QPoint(r.right + 2, std::max(r.bottom, r.top + 1) - 1));
  } else {
    // No entry is current: the text area as a whole shows that the list has the focus.
    cue = TextArea().adjusted(2, 2, -3, -3);
  }
  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ArticleListInk(ListBackground()), 1, Qt::DotLine));
  painter.drawRect(cue);
}

void CFoliantView::SyncList() {
  const ListKey key = CurrentListKey();
  if (key == m_listKey) {
    return;
  }
  m_listKey = key;
  m_nCursor = -1;
  m_foundToldOf = FoundEntries();  // a new list is announced as a whole
  AnnounceListChanged(*this);
}

std::vector<bool> CFoliantView::FoundEntries() {
  std::vector<bool> found;
  VisitList([&](auto entries) {
    const int count = ReachableCount(entries, m_bIssueMode);
    for (int k = 0; k < count; ++k) {
      const int state = entries[static_cast<size_t>(k)].state;
      found.push_back(state == Found || (state == Selected && m_nSavedState == Found));
    }
  });
  return found;
}

void CFoliantView::AnnounceFoundChanges() {
  std::vector<bool> found = FoundEntries();
  for (size_t k = 0; k < found.size() && k < m_foundToldOf.size(); ++k) {
    if (found[k] != m_foundToldOf[k]) {
      AnnounceEntryDescription(*this, static_cast<int>(k));
    }
  }
  m_foundToldOf = std::move(found);
}

CFoliantView::ListKey CFoliantView::CurrentListKey() {
  ListKey key;
  key.issueMode = m_bIssueMode;
  key.index = m_host.currentList();
  const bool listed = VisitList([&](auto entries) {
    key.entries = entries.data();
    key.count = ReachableCount(entries, m_bIssueMode);
  });
  // The view keeps an issue's entries itself; the catalogue's slots tell one issue (or build of
  // it) from another.
  if (listed && m_bIssueMode) {
    key.entries = m_host.catalogue().issues[static_cast<size_t>(key.index)].articles.data();
  }
  return key;
}

int CFoliantView::EntryCount() {
  return CurrentListKey().count;
}

int CFoliantView::keyboardEntry() {
  return CurrentListKey() == m_listKey ? m_nCursor : -1;
}

std::vector<bool> CFoliantView::SelectedEntries() {
  std::vector<bool> selected;
  VisitList([&](auto entries) {
    const int count = ReachableCount(entries, m_bIssueMode);
    for (int k = 0; k < count; ++k) {
      selected.push_back(entries[static_cast<size_t>(k)].state == Selected);
    }
  });
  return selected;
}

template <typename Fn>
void CFoliantView::ChangeSelection(Fn&& change) {
  const std::vector<bool> before = SelectedEntries();
  change();
  const std::vector<bool> after = SelectedEntries();
  // What lost the selection first, then what gained it.
  for (const bool gained : {false, true}) {
    for (size_t k = 0; k < after.size() && k < before.size(); ++k) {
      if (after[k] != before[k] && after[k] == gained) {
        AnnounceEntrySelection(*this, static_cast<int>(k), gained);
      }
    }
  }
}

void CFoliantView::SetCursor(int index) {
  if (index == m_nCursor) {
    return;
  }
  m_nCursor = index;
  update();
  if (hasFocus() && index >= 0) {
    AnnounceEntryFocus(*this, index);
  }
}

void CFoliantView::SelectEntry(int index) {
  SyncList();
  if (index < 0 || index >= EntryCount()) {
    return;
  }
  ChangeSelection(
      [&] { VisitList([&](auto entries) { m_nSavedState = PressEntry(entries, index, m_nSavedState); }); });
  m_host.articlePressed(index);
  ScrollIntoView(index);
  SetCursor(index);
  update();
}

void CFoliantView::OpenEntry(int index) {
  SyncList();
  if (index < 0 || index >= EntryCount()) {
    return;
  }
  SelectEntry(index);
  std::string link;
  VisitList([&](auto entries) { link = std::string(entries[static_cast<size_t>(index)].link); });
  // A copy: opening may run a message loop that repaints or rebuilds the list.
  m_host.openArticle(link, m_bIssueMode);
}

void CFoliantView::ShowEntryMenu(int index) {
  SyncList();
  if (index < 0 || index >= EntryCount()) {
    return;
  }
  ScrollIntoView(index);
  const Rect r = StoredRect(index);
  // The gesture finds its entry by the point, as for the mouse: the title block's top left corner.
  if (r.Contains(r.left, r.top)) {
    OnRButtonDown(QPoint(r.left, r.top));
  }
}

void CFoliantView::ScrollTo(int pos) {
  if (!LayOut(nullptr, QRect())) {
    return;
  }
  m_nScrollPos = std::clamp(pos, 0, std::max(m_nScrollLimit, 0));
  m_wndScrollBar.setValue(m_nScrollPos);
  LayOut(nullptr, QRect());
  update();
}

void CFoliantView::ScrollIntoView(int index) {
  if (!LayOut(nullptr, QRect())) {
    return;
  }
  const Rect r = StoredRect(index);
  // The first entry comes into view with the margin above it.
  const int top = index == 0 ? r.top - kListTopMargin : r.top;
  const int pos = ScrollToShow(m_nScrollPos, top, r.bottom, height());
  if (pos != m_nScrollPos) {
    m_nScrollPos = pos;
    m_wndScrollBar.setValue(m_nScrollPos);
    LayOut(nullptr, QRect());
    update(TextArea());
  }
}

void CFoliantView::MoveCursor(int step) {
  SyncList();
  const int count = EntryCount();
  if (count == 0) {
    return;
  }
  const int cursor = keyboardEntry();
  SelectEntry(cursor < 0 ? 0 : std::clamp(cursor + step, 0, count - 1));
}

QRect CFoliantView::EntryRect(int index) {
  QRect area;
  if (index < 0 || index >= EntryCount()) {
    return area;
  }
  const Rect r = StoredRect(index);
  if (r.right > r.left && r.bottom > r.top) {
    area = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)) & rect();
  }
  return area;
}

Rect CFoliantView::StoredRect(int index) {
  Rect r;
  VisitList([&](auto entries) { r = entries[static_cast<size_t>(index)].rect; });
  return r;
}

void CFoliantView::OnLButtonDown(unsigned flags, const QPoint& point) {
  // The tick's synthetic press carries no flags and selects nothing.
  if (flags == 0) {
    return;
  }
  SyncList();
  std::vector<int> pressed;
  bool listed = false;
  ChangeSelection([&] {
    listed = VisitList([&](auto entries) {
      m_nSavedState = PressList(entries, point.x(), point.y(), m_nSavedState, &pressed);
    });
  });
  if (!listed) {
    return;
  }
  for (const int k : pressed) {
    m_host.articlePressed(k);
  }
  // The keyboard goes on from the entry pressed.
  if (!pressed.empty() && pressed.back() < EntryCount()) {
    SetCursor(pressed.back());
  }
  update();
}

void CFoliantView::OnLButtonDblClk(const QPoint& point) {
  std::vector<std::string> links;
  VisitList([&](auto entries) {
    for (const int k : HitEntries(entries, point.x(), point.y())) {
      links.emplace_back(entries[static_cast<size_t>(k)].link);
    }
  });
  // Copies: opening may run a message loop that repaints or rebuilds the list.
  for (const std::string& link : links) {
    m_host.openArticle(link, m_bIssueMode);
  }
}

void CFoliantView::OnRButtonDown(const QPoint& point) {
  if (m_host.currentList() < 0) {
    return;
  }
  if (m_bIssueMode) {
    AddToFavorites(point);
  } else {
    DeleteFromFavorites(point);
  }
}

void CFoliantView::AddToFavorites(const QPoint& point) {
  Catalogue& catalogue = m_host.catalogue();
  FavoritesStore& store = m_host.favorites();
  const int issue = m_host.currentList();
  int slot = -1;
  VisitCurrentList(catalogue, store, issue, true, m_shown, [&](auto entries) {
    const std::vector<int> hits = HitEntries(entries, point.x(), point.y());
    // The end mark has no text to keep (and is never hit, its block being empty).
    if (!hits.empty() && !entries[static_cast<size_t>(hits.front())].title.empty()) {
      slot = hits.front();
    }
  });
  if (slot < 0) {
    RestartTimer();
    return;
  }
  // Copies: the dialog runs a message loop in which the list may be repainted.
  const ArticleSlots& articles = catalogue.issues[static_cast<size_t>(issue)].articles;
  const std::string title(articles.Title(static_cast<size_t>(slot)));
  // The item keeps the complete location a double click on the entry opens.
  const std::string location =
      ArticleTarget(catalogue, issue, std::string(articles.Link(static_cast<size_t>(slot))), true)
          .value_or(std::string());

  QStringList names;
  for (const FavoritesSection& section : store.sections) {
    names << QString::fromStdString(Cp1251ToUtf8(section.name));
  }
  if (m_dlgSection.DoModal(names) != QDialog::Accepted) {
    RestartTimer();
    update();
    return;
  }
  const AddFavoriteResult added =
      AddFavorite(store, Utf8ToCp1251(m_dlgSection.section().toStdString()), title, location);
  switch (added.outcome) {
    case AddFavoriteResult::kDuplicate:
      m_host.reporter().Report("Выбранная статья уже имеется в этой папке!", "Предупреждение",
                               ReportIcon::kWarning);
      RestartTimer();
      return;
    case AddFavoriteResult::kNoMemory:
      m_host.reporter().Report(added.message, kProgramTitle, ReportIcon::kNone);
      break;
    case AddFavoriteResult::kAdded:
      // Shown as selected; the entry selected by the last left press stays so too.
      if (m_host.currentList() == issue && static_cast<size_t>(issue) < catalogue.issues.size()) {
        SyncList();
        ChangeSelection([&] {
          catalogue.issues[static_cast<size_t>(issue)].articles.SetState(static_cast<size_t>(slot), Selected);
        });
      }
      break;
    case AddFavoriteResult::kEmpty:
      break;
  }
  RestartTimer();
  update();
}

void CFoliantView::DeleteFromFavorites(const QPoint& point) {
  FavoritesStore& store = m_host.favorites();
  const int section = m_host.currentList();
  std::vector<int> hits;
  VisitCurrentList(m_host.catalogue(), store, section, false, m_shown,
                   [&](auto entries) { hits = HitEntries(entries, point.x(), point.y()); });
  for (const int item : hits) {
    if (section >= store.sectionCount() ||
        item >= static_cast<int>(store.sections[static_cast<size_t>(section)].items.size())) {
      break;
    }
    CConfirmDeleteDlg confirm(this);
    confirm.setTitle(QString::fromStdString(
        Cp1251ToUtf8(store.sections[static_cast<size_t>(section)].items[static_cast<size_t>(item)].title)));
    if (confirm.DoModal() == QDialog::Accepted) {
      const RemoveFavoriteResult removed = RemoveFavorite(store, section, item);
      if (removed.removed) {
        m_host.favoriteRemoved(item, removed.sectionRemoved);
      }
      break;
    }
    update();
  }
  RestartTimer();
}

void CFoliantView::RestartTimer() {
  m_timer.start(kTimerDelayMs);
}

void CFoliantView::OnTimer() {
  m_timer.stop();
  // Lets the list control finish the gesture as if the button went down and up again, without
  // selecting anything (no flags).
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), QPointF(0, 0), Qt::LeftButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(this, &press);
  QApplication::postEvent(this, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0),
                                                QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  update();
}

void CFoliantView::OnVScroll(ScrollCode code, int thumb) {
  const int step = m_tm.tmHeight;
  const int page = height() - step;
  m_nScrollPos = ScrollTarget(code, m_nScrollPos, m_nScrollLimit, step, page, thumb);
  m_wndScrollBar.setValue(m_nScrollPos);
  update(TextArea());
}

void CFoliantView::OnScrollBarAction(int action) {
  ScrollCode code = ScrollCode::Other;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      code = ScrollCode::LineUp;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      code = ScrollCode::LineDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = ScrollCode::PageUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = ScrollCode::PageDown;
      break;
    case QAbstractSlider::SliderMove:
      code = ScrollCode::ThumbTrack;
      break;
    default:
      break;
  }
  // While the action is reported the slider already holds its own idea of the new position; the
  // view decides, and OnVScroll puts the thumb where the view's offset is.
  OnVScroll(code, m_wndScrollBar.sliderPosition());
}

void CFoliantView::OnKeyDown(int key) {
  ScrollCode code = ScrollCode::Other;
  switch (key) {
    case Qt::Key_PageUp:
      code = ScrollCode::PageUp;
      break;
    case Qt::Key_PageDown:
      code = ScrollCode::PageDown;
      break;
    case Qt::Key_Up:
      code = ScrollCode::LineUp;
      break;
    case Qt::Key_Down:
      code = ScrollCode::LineDown;
      break;
    default:
      break;
  }
  // The keys leave the thumb where it is; only the text moves.
  m_nScrollPos =
      ScrollTarget(code, m_nScrollPos, m_nScrollLimit, m_tm.tmHeight, height() - m_tm.tmHeight, m_nScrollPos);
  update(TextArea());
}

void CFoliantView::mousePressEvent(QMouseEvent* event) {
  unsigned flags = 0;
  const Qt::MouseButtons buttons = event->buttons();
  if (buttons & Qt::LeftButton) {
    flags |= kLeftButtonFlag;
  }
  if (buttons & Qt::RightButton) {
    flags |= kRightButtonFlag;
  }
  if (buttons & Qt::MiddleButton) {
    flags |= kMiddleButtonFlag;
  }
  if (event->modifiers() & Qt::ShiftModifier) {
    flags |= kShiftFlag;
  }
  if (event->modifiers() & Qt::ControlModifier) {
    flags |= kControlFlag;
  }
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    OnLButtonDown(flags, point);
  } else if (event->button() == Qt::RightButton) {
    OnRButtonDown(point);
  }
  event->accept();
}

void CFoliantView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    OnLButtonDblClk(event->position().toPoint());
  }
  event->accept();
}

void CFoliantView::keyPressEvent(QKeyEvent* event) {
  SyncList();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (modifiers == Qt::ControlModifier && (key == Qt::Key_Down || key == Qt::Key_Up)) {
    MoveCursor(key == Qt::Key_Down ? 1 : -1);
    event->accept();
    return;
  }
  if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    OpenEntry(keyboardEntry());
    event->accept();
    return;
  }
  if ((modifiers == Qt::ShiftModifier && key == Qt::Key_F10) || key == Qt::Key_Menu) {
    ShowEntryMenu(keyboardEntry());
    event->accept();
    return;
  }
  OnKeyDown(key);
  QWidget::keyPressEvent(event);
}

void CFoliantView::wheelEvent(QWheelEvent* event) {
  // A notch (120 eighths of a degree) scrolls as many lines as the desktop says, each the Up/Down
  // step; finer wheels add up to notches.
  m_nWheelDelta += event->angleDelta().y();
  const int notches = m_nWheelDelta / 120;
  m_nWheelDelta -= notches * 120;
  const int lines = notches * QApplication::wheelScrollLines();
  for (int i = 0; i < std::abs(lines); ++i) {
    OnVScroll(lines > 0 ? ScrollCode::LineUp : ScrollCode::LineDown, 0);
  }
  event->accept();
}

void CFoliantView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  SyncList();
  update();
  // After the view's own focus announcement, which Qt makes once this handler has run.
  QMetaObject::invokeMethod(
      this,
      [this] {
        const int cursor = keyboardEntry();
        if (hasFocus() && cursor >= 0) {
          AnnounceEntryFocus(*this, cursor);
        }
      },
      Qt::QueuedConnection);
}

void CFoliantView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void CFoliantView::contextMenuEvent(QContextMenuEvent* event) {
  // The Menu key is handled as a key and a right press as a press; nothing else offers a menu.
  event->accept();
}

}  // namespace periscans
