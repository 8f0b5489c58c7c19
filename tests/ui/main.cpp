#include <gtest/gtest.h>

#include <QApplication>

#include "platform/chm.h"

int main(int argc, char** argv) {
  // Like the program, the tests can serve as their own .chm unpacking child.
  if (const auto code = periscans::RunChmChildIfAsked(argc, argv)) {
    return *code;
  }
  // Widgets need a platform; the offscreen one works on machines without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
