// A very long path that names nothing (a link of 100,000 components in a hostile contents page)
// is resolved in memory proportional to its length.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "platform/fs.h"
#include "temp_dir.h"

// The sanitizers reserve far more address space than the limit below allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PERISCANS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PERISCANS_SANITIZED 1
#endif
#endif

namespace periscans {
namespace {

using testing::TempDir;

// The address space the process holds now, in bytes; 0 when it cannot be read. Unused in a
// sanitizer build, which skips the test below.
[[maybe_unused]] size_t AddressSpace() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) {
    return 0;
  }
  unsigned long pages = 0;
  const int read = std::fscanf(f, "%lu", &pages);
  std::fclose(f);
  return read == 1 ? pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

TEST(LongPaths, AMissingPathOfManyComponentsIsResolvedInLinearMemory) {
#ifdef PERISCANS_SANITIZED
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
  TempDir t;
  t.Write("izone57/art/a1.htm", "x");
  constexpr int kComponents = 100000;
  std::string tail;
  tail.reserve(kComponents * 2 + 8);
  for (int k = 0; k < kComponents; ++k) {
    tail += "a/";
  }
  tail += "x.htm";
  const std::string path = t.path() + "/izone57/" + tail;

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // 256 MiB above what the process holds: the path is 200 KB; all its prefixes together
    // would be 10 GB.
    const size_t held = AddressSpace();
    const rlimit lim{held + (size_t{256} << 20), held + (size_t{256} << 20)};
    if (held == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) {
      ::_exit(2);
    }
    try {
      const ResolvedPath resolved = ResolvePath(path);
      const std::string mapped = MapPath(path);
      const bool exists = PathExists(path);
      std::string bytes;
      const bool read = ReadFile(path, &bytes).ok();
      ::_exit(resolved.program == path && mapped == path && !exists && !read ? 0 : 3);
    } catch (const std::bad_alloc&) {
      ::_exit(4);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit set, 3: wrong result, 4: out of memory";
#endif
}

}  // namespace
}  // namespace periscans
