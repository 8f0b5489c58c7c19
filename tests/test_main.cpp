// main() of the test programs without a window. Like the programs, each can serve as its own .chm
// unpacking child. For the tests of that isolation, PERISCANS_TEST_CHM_CHILD=crash or =hang makes
// the child crash at once or hang without progress.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/chm.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], periscans::kChmChildArgument) == 0) {
    const char* mode = std::getenv("PERISCANS_TEST_CHM_CHILD");  // NOLINT(concurrency-mt-unsafe)
    if (mode != nullptr && std::strcmp(mode, "crash") == 0) {
      std::signal(SIGSEGV, SIG_DFL);
      std::raise(SIGSEGV);
    }
    if (mode != nullptr && std::strcmp(mode, "hang") == 0) {
      while (true) {
        ::pause();
      }
    }
  }
  if (const auto code = periscans::RunChmChildIfAsked(argc, argv)) {
    return *code;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
