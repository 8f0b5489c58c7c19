#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Widgets need a platform; the offscreen one works on machines without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
