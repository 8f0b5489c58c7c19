#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/chm.h"

int main(int argc, char** argv) {
  // Like the program, the tests can serve as their own .chm unpacking child.
  if (const auto code = periscans::RunChmChildIfAsked(argc, argv)) {
    return *code;
  }
  // Widgets need a platform; the offscreen one works on machines without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No window of a test, nor the program a test starts, reaches the user's cache: a text index goes
  // to a folder of this process's own, removed at the end.
  std::string cache = (std::filesystem::temp_directory_path() / "periscans-ui-cache-XXXXXX").string();
  if (::mkdtemp(cache.data()) == nullptr) {
    return 2;
  }
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  int code = 0;
  {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(cache, ignored);
  return code;
}
