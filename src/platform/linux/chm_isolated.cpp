// Unpacking .chm files in a child process. chmlib trusts the file it reads: a damaged one can make
// it divide by zero, follow a null pointer or walk its directory in a circle. The child is this
// program started again with a hidden argument, so a crash or a hang ends only the child: the
// parent watches a pipe on which the child reports each piece written and kills it when the
// pieces stop coming.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/chm.h"
#include "platform/fs.h"

extern char**
    environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for _GNU_SOURCE

namespace periscans {
namespace {

// The child's end of the progress pipe.
constexpr int kProgressFd = 3;

// Exit statuses of the child.
constexpr int kChildOk = 0;
constexpr int kChildCorrupt = 10;
constexpr int kChildIOError = 11;
constexpr int kChildUsage = 12;

// Set when main() called RunChmChildIfAsked: this program can then be its own child.
std::atomic<bool> g_canServeAsChild{false};

using Clock = std::chrono::steady_clock;

class IsolatedChmUnpacker : public ChmUnpacker {
 public:
  explicit IsolatedChmUnpacker(ChmChildLimits limits) : limits_(std::move(limits)) {}

  Status Unpack(const std::string& chm_path, const std::string& dest_dir) override {
    return UnpackNative(ResolvePath(chm_path).native, ResolvePath(dest_dir).native);
  }

  // The child is handed the paths on disk: it has nothing to resolve them against that this
  // process has not resolved already.
  Status UnpackNative(const std::string& chm_path, const std::string& dest_dir) override {
    Status checked = ValidateNativeChmFile(chm_path);
    if (!checked.ok()) {
      return checked.IsNotFound() ? Status::Corrupt(checked.message()) : checked;
    }
    std::string program = limits_.program;
    if (program.empty()) {
      if (!g_canServeAsChild.load()) {
        return NewChmLibUnpacker()->UnpackNative(chm_path, dest_dir);
      }
      program = "/proc/self/exe";
    }
    return RunChild(program, chm_path, dest_dir);
  }

 private:
  Status RunChild(const std::string& program, const std::string& chm_path,
                  const std::string& dest_dir) const {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return Status::IOError(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end becomes the child's descriptor 3 (dup2 clears close-on-exec); nothing is read
    // from the terminal.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], kProgressFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = {program, kChmChildArgument, chm_path, dest_dir};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
      ::close(pipe_fds[0]);
      return Status::IOError(program + ": " + std::strerror(spawned));
    }

    const bool finished = Watch(pipe_fds[0]);
    ::close(pipe_fds[0]);
    if (!finished) {
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        return Status::IOError(std::string("waitpid: ") + std::strerror(errno));
      }
    }
    if (!finished) {
      return Status::Corrupt(chm_path + ": unpacking made no progress and was stopped");
    }
    if (WIFSIGNALED(status)) {
      return Status::Corrupt(chm_path + ": unpacking crashed (signal " + std::to_string(WTERMSIG(status)) +
                             ")");
    }
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
      case kChildOk:
        return Status::OK();
      case kChildIOError:
        return Status::IOError("cannot write below " + dest_dir);
      default:
        return Status::Corrupt(chm_path + ": cannot be unpacked");
    }
  }

  // Reads the child's progress until its end of the pipe closes (true) or a limit passes (false).
  bool Watch(int fd) const {
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    char buffer[512];
    while (true) {
      const Clock::time_point now = Clock::now();
      const Clock::time_point deadline = std::min(last + limits_.idle, start + limits_.total);
      if (now >= deadline) {
        return false;
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait, 60000)));
      if (ready < 0 && errno != EINTR) {
        return false;
      }
      if (ready <= 0) {
        continue;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) {
        return true;
      }
      if (n > 0) {
        last = Clock::now();
      } else if (errno != EINTR && errno != EAGAIN) {
        return false;
      }
    }
  }

  ChmChildLimits limits_;
};

}  // namespace

std::unique_ptr<ChmUnpacker> NewIsolatedChmUnpacker(ChmChildLimits limits) {
  return std::make_unique<IsolatedChmUnpacker>(std::move(limits));
}

std::optional<int> RunChmChildIfAsked(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kChmChildArgument) != 0) {
    g_canServeAsChild.store(true);
    return std::nullopt;
  }
  if (argc != 4) {
    return kChildUsage;
  }
  // A crash here is expected for some files; it leaves no core file behind.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const bool report = ::fcntl(kProgressFd, F_GETFD) != -1;
  auto progress = [report] {
    if (report) {
      const char piece = '.';
      while (::write(kProgressFd, &piece, 1) < 0 && errno == EINTR) {
      }
    }
  };
  const Status s = NewChmLibUnpacker(progress)->UnpackNative(argv[2], argv[3]);
  if (s.ok()) {
    return kChildOk;
  }
  return s.IsIOError() ? kChildIOError : kChildCorrupt;
}

}  // namespace periscans
