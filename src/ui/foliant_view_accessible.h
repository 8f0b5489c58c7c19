#pragma once
// What assistive technology (a screen reader, through AT-SPI) sees of the article list, which the
// view draws itself: a list named after what it shows (the name, or the favourites
// section's name), with one child per entry up to the end mark. A section heading of an issue is a
// heading, every other entry a list item; an entry's name is its title line without the leading
// spaces, its description its summary (preceded by "найдено" for an article the search found). The
// states tell the selected entry and the keyboard's current one; the extents are the title block
// on the screen; the default action opens the entry as a double click does.
//
// The interfaces read the view's list whenever they are asked, so they always tell the list as it
// is; the view announces changes through the functions below. GUI thread only.
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

#include "ui/foliant_view.h"

namespace periscans {

// Names and descriptions are cut to this many characters: a damaged contents file may hold a
// title of megabytes on one line.
inline constexpr size_t kMaxSpokenLength = 1000;
// What a found article's description starts with.
inline constexpr char kFoundMark[] = "найдено";  // UTF-8
// Before the found text in an entry's description.
inline constexpr char kFoundTextLabel[] = "найденный текст: ";  // UTF-8
// The list's name while it shows no list.
inline constexpr char kEmptyListName[] = "Список статей";  // UTF-8

// Makes QAccessible build the interfaces below for every CFoliantView. Once is enough; later calls
// do nothing.
void InstallFoliantViewAccessibility();

// Announcements of the view: another list is shown (or the list changed its entries); entry
// `index` became the keyboard's current entry while the view has the focus; entry `index` was
// selected or deselected; its found mark changed. Each costs nothing while no assistive technology listens.
void AnnounceListChanged(CFoliantView& view);
void AnnounceEntryFocus(CFoliantView& view, int index);
void AnnounceEntrySelection(CFoliantView& view, int index, bool selected);
// Entry `index`'s description changed (the search found it, or a new search cleared the mark).
void AnnounceEntryDescription(CFoliantView& view, int index);

// Every announcement is shown to `watcher` before it goes to QAccessible (which passes it on only
// while assistive technology listens); an empty watcher ends the watching. For tests.
void WatchAnnouncements(std::function<void(QAccessibleEvent&)> watcher);

// The view as a list.
class FoliantViewAccessible : public QAccessibleWidget {
 public:
  explicit FoliantViewAccessible(CFoliantView* view);
  // Releases the children it made.
  ~FoliantViewAccessible() override;

  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  CFoliantView* view() const;
  // Drops the children made for an earlier list.
  void ForgetOtherList() const;

  mutable std::map<int, QAccessible::Id> m_children;
  mutable std::optional<CFoliantView::ListKey> m_key;  // the list the children were made for
};

// One entry of the list.
class FoliantEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  FoliantEntryAccessible(CFoliantView* view, int index);

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // The press (default) action opens the entry, set-focus selects it and makes it current,
  // show-menu starts the favourites gesture on it.
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

  int index() const { return m_index; }

 private:
  QPointer<CFoliantView> m_view;
  int m_index;
};

}  // namespace periscans
