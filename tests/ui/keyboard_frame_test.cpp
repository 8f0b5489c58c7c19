// The whole window from the keyboard, as a user without a mouse meets it.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTabBar>
#include <string>

#include "activate.h"
#include "core/frame_logic.h"
#include "ui/contents_pane.h"
#include "ui/foliant_view.h"
#include "ui/frame_fixture.h"
#include "ui/left_view.h"

namespace periscans::testing {
namespace {

class FrameKeyboard : public FrameTest {
 protected:
  CMainFrame& StartActive() {
    UseJournals(journals_);
    CMainFrame& f = Start();
    ActivateAndWait(f);
    return f;
  }
  // A key typed where the keyboard focus is.
  static void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  static QListWidget* List(CMainFrame& f) { return On(f).issueList(); }
};

TEST_F(FrameKeyboard, AnIssueIsChosenAndAnArticleOpenedWithTheKeyboardOnly) {
  CMainFrame& f = StartActive();
  ASSERT_TRUE(f.isActiveWindow());
  // The window starts on the issue list, which is named after its page.
  EXPECT_EQ(QApplication::focusWidget(), List(f));
  EXPECT_EQ(List(f)->accessibleName(), QStringLiteral("Оглавление"));

  Type(Qt::Key_Down);
  const int issue = On(f).currentList();
  ASSERT_GE(issue, 0);
  const std::string folder = journals_ + "/izone" + std::to_string(50 + issue);
  // The arrow shows the issue's articles and leaves the keyboard in the list; Return hands it to
  // the articles.
  EXPECT_EQ(QApplication::focusWidget(), List(f));
  Type(Qt::Key_Return);
  EXPECT_EQ(On(f).currentList(), issue);
  EXPECT_EQ(QApplication::focusWidget(), On(f).articleList());
  QAccessibleInterface* articles = QAccessible::queryAccessibleInterface(On(f).articleList());
  EXPECT_EQ(articles->text(QAccessible::Name), QStringLiteral("InternetZone%1").arg(50 + issue));
  ASSERT_EQ(articles->childCount(), 3);
  EXPECT_EQ(articles->child(0)->text(QAccessible::Name), QStringLiteral("News"));
  EXPECT_EQ(articles->child(0)->role(), QAccessible::Heading);

  Type(Qt::Key_Down, Qt::ControlModifier);
  Type(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(On(f).clickedArticle(), 1);
  EXPECT_FALSE(On(f).noArticleSelected());
  EXPECT_TRUE(articles->child(1)->state().focused);
  Type(Qt::Key_Return);
  ASSERT_EQ(opener_.opened().size(), 1u);
  EXPECT_EQ(opener_.opened()[0], folder + "/art/a1.htm");

  // The default action of an entry opens what a double click on it opens.
  articles->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  On(f).articleList()->repaint();
  const Rect second = On(f).articleList()->StoredRect(2);
  On(f).articleList()->OnLButtonDblClk(QPoint(second.left + 1, second.top + 1));
  ASSERT_EQ(opener_.opened().size(), 3u);
  EXPECT_EQ(opener_.opened()[1], folder + "/art/a2.htm");
  EXPECT_EQ(opener_.opened()[2], opener_.opened()[1]);
}

TEST_F(FrameKeyboard, TabGoesFromTheTabsToThePageListToTheArticles) {
  CMainFrame& f = StartActive();
  ASSERT_EQ(QApplication::focusWidget(), List(f));
  Type(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), On(f).articleList());
  Type(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), List(f));
  Type(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), On(f).tabBar());

  // Another page keeps its place after the tabs.
  On(f).chooseTab(1);
  QApplication::processEvents();
  On(f).chooseTab(0);
  QApplication::processEvents();
  On(f).tabBar()->setFocus();
  Type(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), List(f));

  // A new working directory gives a new list, which takes the keyboard.
  prompt_.answers.push_back(journals_);
  f.CommandAction(ID_WORKING_DIRECTORY)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(f.focusWidget(), List(f));
}

// Every control of the window that a screen reader lists, on each of the three pages, in the tree
// it walks: the bars, buttons, lists, tabs and fields each carry a name.
void CollectUnnamed(QAccessibleInterface* node, const QString& path, QStringList* unnamed) {
  static const QList<QAccessible::Role> kNamedRoles = {
      QAccessible::ToolBar,     QAccessible::StatusBar,    QAccessible::Button,   QAccessible::CheckBox,
      QAccessible::RadioButton, QAccessible::List,         QAccessible::PageTab,  QAccessible::PageTabList,
      QAccessible::ComboBox,    QAccessible::EditableText, QAccessible::MenuItem, QAccessible::ButtonMenu};
  const QString here = path + "/" + QString::number(node->role(), 16);
  if (kNamedRoles.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
    *unnamed << here;
  }
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i)) {
      CollectUnnamed(child, here, unnamed);
    }
  }
}

TEST_F(FrameKeyboard, EveryControlOfTheWindowHasAName) {
  CMainFrame& f = StartActive();
  for (int tab : {kTabContents, kTabSearch, kTabFavorites}) {
    On(f).chooseTab(tab);
    QApplication::processEvents();
    QStringList unnamed;
    CollectUnnamed(QAccessible::queryAccessibleInterface(&f), QString(), &unnamed);
    EXPECT_TRUE(unnamed.isEmpty()) << "tab " << tab << ": "
                                   << unnamed.join(QStringLiteral(", ")).toStdString();
  }
}

}  // namespace
}  // namespace periscans::testing
