#pragma once
// SIGTERM, SIGHUP and SIGINT (a session logout, `kill`, Ctrl+C in the terminal) handled as a
// request to close the program the way the user would, so that the window's close path runs and
// everything is saved, instead of the process ending where it stands. A signal that was ignored
// when the object was made (as under `nohup`) stays ignored. GUI thread only; at most one
// object at a time.
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace periscans {

class TerminationSignals : public QObject {
 public:
  // Installs the handlers. `onRequest` runs on the GUI thread, from the event loop (never inside
  // the signal handler), once for each signal received, with the signal's number.
  explicit TerminationSignals(std::function<void(int signal)> onRequest, QObject* parent = nullptr);
  // Puts back the handlers that were there before.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once a signal has been received (even before the event loop has handed it on).
  bool received() const;

 private:
  void Drain();

  std::function<void(int)> m_onRequest;
  QSocketNotifier* m_notifier = nullptr;
  int m_readFd = -1;
  struct sigaction m_previous[3] = {};
};

// The handling the program gives these signals: close every window as its close box does (an
// open dialog or message box is cancelled, and no new one is shown: SetProgramEnding). The caller
// then ends its main loop (after which everything is saved): closing the last window does not end
// it when that happens inside a modal box's own loop. `windowExists` tells
// whether the main window exists yet; before it does there is nothing to save, and the program
// ends at once with the status of a process ended by that signal.
void CloseProgramOnSignal(int signal, bool windowExists);

}  // namespace periscans
