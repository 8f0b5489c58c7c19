/*
 * Sends focus and key events straight to a CChoiceList that is never shown, and checks which row
 * an arrow key then makes current.
 */
#include "ui/choice_list.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace periscans {
namespace {

void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers before it returns, so the event can live on the stack.
  QApplication::sendEvent(w, &press);
}

void FocusIn(QWidget* w) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &in);
}

TEST(ChoiceList, FirstArrowAfterGainingTheFocusGoesToTheFirstRow) {
  for (int key : {Qt::Key_Down, Qt::Key_Up}) {
    CChoiceList list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    FocusIn(&list);
    EXPECT_TRUE(list.selectedItems().isEmpty()) << key;
    Press(&list, key);
    EXPECT_EQ(list.currentRow(), 0) << key;
    // Must stop here on an empty selection, because first() below needs an element.
    ASSERT_EQ(list.selectedItems().size(), 1) << key;
    EXPECT_EQ(list.row(list.selectedItems().first()), 0) << key;
  }
}

TEST(ChoiceList, ARowChosenBeforeStaysCurrentWhenTheFocusComesBack) {
  CChoiceList list;
  list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  // With row 1 chosen beforehand, Down must reach row 2, not row 0.
  list.setCurrentRow(1);
  FocusIn(&list);
  Press(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 2);
}

}  // namespace
}  // namespace periscans
