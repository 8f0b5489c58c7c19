// Linked into every program and test program of a ThreadSanitizer build (-DPERISCANS_SANITIZE=thread)
// and nowhere else: the runtime reads these suppressions at start, so that the programs the tests
// start (the window, periscans-cli, the installed tree) need no TSAN_OPTIONS either.
//
// Only Qt's own reports are left out. The distribution's Qt is not built with ThreadSanitizer, and
// its mutexes, wait conditions and event queues synchronise through futexes the runtime never
// sees: every hand-over between Qt's threads (its thread pools, an event posted from a worker to the
// GUI thread) then shows as a race on memory that Qt itself allocates, copies and frees (new and
// delete, memmove, realloc called from inside libQt6*). `called_from_lib` ignores only the
// accesses those libraries make through the runtime's interceptors: every access compiled in this
// project, including its own data handed to Qt, is still checked.
//
// One hand-over is compiled here all the same: QMetaObject::invokeMethod's inline templates
// (qobjectdefs.h) build the slot object of a queued call on the worker thread, and Qt's event
// queue passes it to the GUI thread, which reads it. Reports with an access inside those templates
// are left out; an access in this project's own code on either side (the data a worker shares
// with the window, which std::mutex guards) is still reported.

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the runtime looks for.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "race:qt6/QtCore/qobjectdefs.h\n";
}
