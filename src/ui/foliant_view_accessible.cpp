/*
 * Turns the article list into a tree that QAccessible can query, and forwards the view's change
 * events to it. The factory builds the list interface for a view; that interface makes an entry
 * interface when a child is first asked for and remembers it by index. An entry holds only a
 * guarded view pointer and its index, so names, states and positions are read from the current
 * list at each query, and actions go back through the view's public methods. The remembered
 * children belong to one list key, which is compared before they are looked up.
 */
#include "ui/foliant_view_accessible.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>
#include <string>
#include <utility>

#include "core/article_list.h"
#include "platform/codepage.h"
#include "ui/found_text_line.h"

namespace periscans {

namespace {

// Qt tries the object's class name and then those of its base classes, so only the exact key is
// answered; null lets it go on looking.
QAccessibleInterface* FoliantViewFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(CFoliantView::staticMetaObject.className())) {
    if (auto* view = qobject_cast<CFoliantView*>(object)) {
      return new FoliantViewAccessible(view);
    }
  }
  return nullptr;
}

QString Shown(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

// What an entry tells: read from the current list each time.
struct EntryFacts {
  std::string name;
  std::string summary;
  bool heading = false;
  bool selected = false;
  bool found = false;
};

// The range check has to come first because the visitor indexes the entries unchecked. On failure
// `facts` is left as it was.
bool ReadEntry(CFoliantView& view, int index, EntryFacts* facts) {
  if (index < 0 || index >= view.EntryCount()) {
    return false;
  }
  view.VisitList([&](auto entries) {
    const auto& entry = entries[static_cast<size_t>(index)];
    // Read once into a local: a search worker may change the state meanwhile, and both flags below
    // must come from the same value.
    const int32_t state = entry.state;
    facts->name = EntryName(entry.title, kMaxSpokenLength);
    facts->summary = EntrySummary(entry.title, kMaxSpokenLength);
    // An entry without a link counts as a heading only in issue mode; in favourites mode it stays
    // an ordinary item.
    facts->heading = view.issueMode() && entry.link.empty();
    facts->selected = state == Selected;
    // A selected entry keeps the state it had before in the view's saved state.
    facts->found = state == Found || (state == Selected && view.savedState() == Found);
  });
  return true;
}

std::function<void(QAccessibleEvent&)>& Watcher() {
  static std::function<void(QAccessibleEvent&)> watcher;
  return watcher;
}

// The events live on the caller's stack, so a watcher must copy what it wants to keep.
void Announce(QAccessibleEvent& event) {
  if (Watcher()) {
    Watcher()(event);
  }
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void WatchAnnouncements(std::function<void(QAccessibleEvent&)> watcher) {
  Watcher() = std::move(watcher);
}

void InstallFoliantViewAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&FoliantViewFactory);
    return true;
  }();
  (void)installed;
}

// Two events, because the list's name comes from the same current index as its entries.
void AnnounceListChanged(CFoliantView& view) {
  QAccessibleEvent reorder(&view, QAccessible::ObjectReorder);
  Announce(reorder);
  QAccessibleEvent name(&view, QAccessible::NameChanged);
  Announce(name);
}

void AnnounceEntryFocus(CFoliantView& view, int index) {
  QAccessibleEvent event(&view, QAccessible::Focus);
  // Qt finds the entry by asking the list interface for this child, which makes it if needed, so
  // the index must be one of the current list.
  event.setChild(index);
  Announce(event);
}

void AnnounceEntrySelection(CFoliantView& view, int index, bool selected) {
  QAccessibleEvent event(&view, selected ? QAccessible::Selection : QAccessible::SelectionRemove);
  event.setChild(index);
  Announce(event);
}

void AnnounceEntryDescription(CFoliantView& view, int index) {
  QAccessibleEvent event(&view, QAccessible::DescriptionChanged);
  event.setChild(index);
  Announce(event);
}

FoliantViewAccessible::FoliantViewAccessible(CFoliantView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

FoliantViewAccessible::~FoliantViewAccessible() {
  for (const auto& [index, id] : m_children) {
    // Registered interfaces belong to QAccessible's cache; releasing them by id removes the cache
    // entry along with the object.
    QAccessible::deleteAccessibleInterface(id);
  }
}

CFoliantView* FoliantViewAccessible::view() const {
  return static_cast<CFoliantView*>(widget());
}

// An unset key equals no list, so the first call just stores the key. After a change, interface
// pointers handed out earlier are dead.
void FoliantViewAccessible::ForgetOtherList() const {
  const CFoliantView::ListKey key = view()->CurrentListKey();
  if (m_key == key) {
    return;
  }
  m_key = key;
  for (const auto& [index, id] : m_children) {
    QAccessible::deleteAccessibleInterface(id);
  }
  m_children.clear();
}

QString FoliantViewAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name) {
    return QAccessibleWidget::text(t);
  }
  // A name set on the widget itself wins over the one derived from the list.
  if (!widget()->accessibleName().isEmpty()) {
    return widget()->accessibleName();
  }
  CFoliantView& v = *view();
  Catalogue& catalogue = v.host().catalogue();
  const int index = v.host().currentList();
  if (index >= 0) {
    // An index past the end, say 5 with 3 issues, falls through to the general name at the bottom.
    if (v.issueMode() && static_cast<size_t>(index) < catalogue.issues.size()) {
      return Shown(catalogue.issues[static_cast<size_t>(index)].displayName);
    }
    const FavoritesStore& favorites = v.host().favorites();
    if (!v.issueMode() && static_cast<size_t>(index) < favorites.sections.size()) {
      return Shown(favorites.sections[static_cast<size_t>(index)].name);
    }
  }
  return QString::fromUtf8(kEmptyListName);
}

int FoliantViewAccessible::childCount() const {
  return view()->EntryCount();
}

QAccessibleInterface* FoliantViewAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) {
    return nullptr;
  }
  // Must precede the lookup, or index 3 could return the child made for entry 3 of the previous
  // list.
  ForgetOtherList();
  const auto it = m_children.find(index);
  if (it != m_children.end()) {
    return QAccessible::accessibleInterface(it->second);
  }
  auto* entry = new FoliantEntryAccessible(view(), index);
  // Registering hands ownership to QAccessible, so the map keeps the id and not the pointer.
  m_children[index] = QAccessible::registerAccessibleInterface(entry);
  return entry;
}

int FoliantViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) {
    return -1;
  }
  ForgetOtherList();
  for (const auto& [index, id] : m_children) {
    // The pointer is only compared, never dereferenced, so a child of a list just dropped yields
    // -1.
    if (QAccessible::accessibleInterface(id) == child) {
      return index < childCount() ? index : -1;
    }
  }
  return -1;
}

QAccessibleInterface* FoliantViewAccessible::childAt(int x, int y) const {
  CFoliantView& v = *view();
  // The query comes in screen coordinates, while entry rectangles are in view coordinates. Entries
  // off the screen have empty rectangles and cannot match.
  const QPoint point = v.mapFromGlobal(QPoint(x, y));
  const int count = v.EntryCount();
  for (int k = 0; k < count; ++k) {
    if (v.EntryRect(k).contains(point)) {
      return child(k);
    }
  }
  return nullptr;
}

QAccessibleInterface* FoliantViewAccessible::focusChild() const {
  CFoliantView& v = *view();
  const int cursor = v.keyboardEntry();
  return v.hasFocus() && cursor >= 0 ? child(cursor) : nullptr;
}

FoliantEntryAccessible::FoliantEntryAccessible(CFoliantView* view, int index)
    : m_view(view), m_index(index) {}

bool FoliantEntryAccessible::isValid() const {
  return m_view && m_index < m_view->EntryCount();
}

QWindow* FoliantEntryAccessible::window() const {
  // Goes through the top-level widget, since a child widget usually has no native window of its
  // own.
  return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* FoliantEntryAccessible::parent() const {
  return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString FoliantEntryAccessible::text(QAccessible::Text t) const {
  EntryFacts facts;
  if (!m_view || !ReadEntry(*m_view, m_index, &facts)) {
    return QString();
  }
  switch (t) {
    case QAccessible::Name:
      return Shown(facts.name);
    case QAccessible::Description: {
      QString description = Shown(facts.summary);
      if (facts.found) {
        const QString mark = QString::fromUtf8(kFoundMark);
        // The separator is added only when a summary follows: "Page 5" becomes the mark, ". " and
        // "Page 5", while an empty summary gives the mark alone.
        description = description.isEmpty() ? mark : mark + QStringLiteral(". ") + description;
      }
      // What the list shows of the found text under the title.
      if (const std::vector<Snippet>* text = m_view->EntryFoundText(m_index)) {
        // The view returns null when there is no found text, so a first snippet exists here; later
        // ones are not told.
        description +=
            QStringLiteral(". ") + QString::fromUtf8(kFoundTextLabel) + FoundTextPlain(text->front());
      }
      return description;
    }
    default:
      return QString();
  }
}

QRect FoliantEntryAccessible::rect() const {
  if (!m_view) {
    return QRect();
  }
  const QRect area = m_view->EntryRect(m_index);
  // The emptiness test keeps an entry that is not on the screen from being given a screen
  // position.
  return area.isEmpty() ? QRect() : QRect(m_view->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::Role FoliantEntryAccessible::role() const {
  EntryFacts facts;
  if (m_view && ReadEntry(*m_view, m_index, &facts) && facts.heading) {
    return QAccessible::Heading;
  }
  return QAccessible::ListItem;
}

QAccessible::State FoliantEntryAccessible::state() const {
  QAccessible::State state;
  EntryFacts facts;
  if (!m_view || !ReadEntry(*m_view, m_index, &facts)) {
    state.invalid = true;
    return state;
  }
  state.selectable = true;
  state.focusable = true;
  state.selected = facts.selected;
  // Same condition as the list's focusChild(); the two must agree on which entry has the focus.
  state.focused = m_view->hasFocus() && m_view->keyboardEntry() == m_index;
  state.invisible = !m_view->isVisible();
  state.offscreen = m_view->EntryRect(m_index).isEmpty();
  return state;
}

void* FoliantEntryAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::ActionInterface) {
    // The cast matters: with two base classes the action part has its own address, and Qt casts
    // the returned void pointer straight to that type.
    return static_cast<QAccessibleActionInterface*>(this);
  }
  return nullptr;
}

QStringList FoliantEntryAccessible::actionNames() const {
  return {pressAction(), setFocusAction(), showMenuAction()};
}

void FoliantEntryAccessible::doAction(const QString& actionName) {
  if (!isValid()) {
    return;
  }
  CFoliantView& view = *m_view;
  if (actionName == pressAction()) {
    view.OpenEntry(m_index);
  } else if (actionName == setFocusAction()) {
    // Focus comes first because a current entry is announced only while the view has it.
    view.setFocus(Qt::OtherFocusReason);
    view.SelectEntry(m_index);
  } else if (actionName == showMenuAction()) {
    view.ShowEntryMenu(m_index);
  }
}

QStringList FoliantEntryAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName == pressAction()) {
    return {QStringLiteral("Return")};
  }
  if (actionName == showMenuAction()) {
    return {QStringLiteral("Shift+F10")};
  }
  return {};
}

}  // namespace periscans
