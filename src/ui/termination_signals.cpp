#include "ui/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/qt/qt_services.h"

namespace periscans {
namespace {

constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

// The handler's end of the pipe: a handler may only do async-signal-safe things, and write() is
// one. Non-blocking, so a full pipe (a flood of signals) drops signals rather than hanging.
std::atomic<int> g_writeFd{-1};
std::atomic<bool> g_received{false};

void OnSignal(int signal) {
  const int saved = errno;
  g_received.store(true);
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    (void)::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;  // without a pipe the signals keep their default effect
  }
  m_readFd = fds[0];
  g_writeFd.store(fds[1]);
  g_received.store(false);
  m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume: the event loop, not the interrupted call, deals with it.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    // A signal ignored from the start stays ignored: that is how `nohup` keeps a program running
    // after its terminal goes, and how a shell keeps Ctrl+C away from its background jobs.
    if (::sigaction(kSignals[i], nullptr, &m_previous[i]) == 0 && m_previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(kSignals[i], &action, &m_previous[i]);
  }
}

TerminationSignals::~TerminationSignals() {
  if (m_readFd < 0) {
    return;
  }
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &m_previous[i], nullptr);
  }
  const int writeFd = g_writeFd.exchange(-1);
  ::close(writeFd);
  delete m_notifier;
  ::close(m_readFd);
}

bool TerminationSignals::received() const {
  return g_received.load();
}

void TerminationSignals::Drain() {
  unsigned char received[64];
  while (true) {
    const ssize_t n = ::read(m_readFd, received, sizeof received);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (m_onRequest) {
        m_onRequest(received[i]);
      }
    }
  }
}

void CloseProgramOnSignal(int signal, bool windowExists) {
  if (!windowExists) {
    std::_Exit(128 + signal);
  }
  // From here on no new modal box or prompt is shown (their messages go to stderr): a box opened
  // after this one, or by the code the closed box returns to, would hold the program with its
  // window already gone.
  SetProgramEnding();
  // The window's close path saves what closing saves, as it does for the user's close box.
  QApplication::closeAllWindows();
}

}  // namespace periscans
