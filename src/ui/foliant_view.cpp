#include "ui/foliant_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <array>
#include <string>

#include "core/favorites_edit.h"
#include "core/open_article.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "ui/fonts.h"

namespace periscans {

int CFoliantView::lastPaintedIndex = -1;

CFoliantView::CFoliantView(ArticleViewHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_dlgSection(this), m_wndScrollBar(Qt::Vertical, this) {
  // Everything is painted over the list's own background, erased before every paint.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);

  m_wndScrollBar.setObjectName(QStringLiteral("scrollBar%1").arg(kScrollBarId));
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
  m_timer.setObjectName(QStringLiteral("timer%1").arg(kTimerId));
  connect(&m_timer, &QTimer::timeout, this, &CFoliantView::OnTimer);
}

CFoliantView::~CFoliantView() = default;

void CFoliantView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_bScrollBarCreated) {
    m_wndScrollBar.setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    m_wndScrollBar.update();
  }
}

QRect CFoliantView::TextArea() const {
  return QRect(0, 0, std::max(0, width() - kScrollStrip), height());
}

void CFoliantView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  Catalogue& catalogue = m_host.catalogue();
  const int index = catalogue.currentIndex;
  if (index != lastPaintedIndex) {
    lastPaintedIndex = index;
    m_nScrollPos = 0;
    m_wndScrollBar.setValue(0);
  }

  // Fonts live for one paint, so a changed FontSet shows at the next paint.
  const FontSet& fontSet = m_host.fontSet();
  std::array<QFont, 5> fonts;
  std::array<QColor, 5> colours;
  for (size_t i = 0; i < fonts.size(); ++i) {
    fonts[i] = FontFromLogFont(fontSet.elements[i].font);
    colours[i] = ColorFromColorRef(fontSet.elements[i].colour);
  }
  painter.setFont(fonts[FontSet::kArticleTitle]);
  painter.setBackgroundMode(Qt::TransparentMode);
  if (index < 0) {
    return;
  }

  const Rect client{0, 0, width(), height()};
  const DrawBlockFn draw = [&](FontSet::Element element, const std::string& text,
                               const Rect& box) -> int32_t {
    const QFont& font = fonts[element];
    painter.setFont(font);
    painter.setPen(colours[element]);
    if (element != FontSet::kSummary) {
      const QFontMetrics fm(font);
      m_tm = TextMetrics{fm.height(), fm.ascent(), fm.descent(), fm.leading()};
    }
    if (text.empty()) {
      return 0;
    }
    const QRect target(QPoint(box.left, box.top), QSize(box.right - box.left, box.bottom - box.top));
    QRect drawn;
    painter.drawText(target, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(Cp1251ToUtf8(text)), &drawn);
    return drawn.height();
  };

  int32_t limit = 0;
  const bool listed = VisitCurrentList(catalogue, m_host.favorites(), m_bIssueMode, [&](auto entries) {
    limit = LayOutList(entries, m_bIssueMode, client, m_nScrollPos, draw);
  });
  if (!listed) {
    return;
  }
  m_nScrollLimit = limit;
  m_wndScrollBar.setRange(0, m_nScrollLimit);
}

void CFoliantView::OnLButtonDown(unsigned flags, const QPoint& point) {
  // The tick's synthetic press carries no flags and selects nothing.
  if (flags == 0) {
    return;
  }
  std::vector<int> pressed;
  const bool listed =
      VisitCurrentList(m_host.catalogue(), m_host.favorites(), m_bIssueMode, [&](auto entries) {
        m_nSavedState = PressList(entries, point.x(), point.y(), m_nSavedState, &pressed);
      });
  if (!listed) {
    return;
  }
  for (const int k : pressed) {
    m_host.articlePressed(k);
  }
  update();
}

void CFoliantView::OnLButtonDblClk(const QPoint& point) {
  std::vector<std::string> links;
  VisitCurrentList(m_host.catalogue(), m_host.favorites(), m_bIssueMode, [&](auto entries) {
    for (const int k : HitEntries(entries, point.x(), point.y())) {
      links.push_back(entries[static_cast<size_t>(k)].link);
    }
  });
  // Copies: opening may run a message loop that repaints or rebuilds the list.
  for (const std::string& link : links) {
    m_host.openArticle(link, m_bIssueMode);
  }
}

void CFoliantView::OnRButtonDown(const QPoint& point) {
  if (m_host.catalogue().currentIndex < 0) {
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
  const int issue = catalogue.currentIndex;
  int slot = -1;
  VisitCurrentList(catalogue, store, true, [&](auto entries) {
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
  const ArticleEntry& entry =
      catalogue.issues[static_cast<size_t>(issue)].articles[static_cast<size_t>(slot)];
  const std::string title = entry.title;
  // The item keeps the complete location a double click on the entry opens.
  const std::string location = ArticleTarget(catalogue, entry.link, true).value_or(std::string());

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
      AddFavorite(store, Utf8ToCp1251(m_dlgSection.m_strSection.toStdString()), title, location);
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
      if (catalogue.currentIndex == issue && static_cast<size_t>(issue) < catalogue.issues.size()) {
        catalogue.issues[static_cast<size_t>(issue)].articles[static_cast<size_t>(slot)].state = Selected;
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
  const int section = m_host.catalogue().currentIndex;
  std::vector<int> hits;
  VisitCurrentList(m_host.catalogue(), store, false,
                   [&](auto entries) { hits = HitEntries(entries, point.x(), point.y()); });
  for (const int item : hits) {
    if (section >= store.sectionCount() ||
        item >= static_cast<int>(store.sections[static_cast<size_t>(section)].items.size())) {
      break;
    }
    CConfirmDeleteDlg confirm(this);
    confirm.m_strTitle = QString::fromStdString(
        Cp1251ToUtf8(store.sections[static_cast<size_t>(section)].items[static_cast<size_t>(item)].title));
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
  OnKeyDown(event->key());
  QWidget::keyPressEvent(event);
}

}  // namespace periscans
