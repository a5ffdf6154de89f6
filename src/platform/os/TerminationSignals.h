#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a closed terminal) turned into a call on the
// main thread (through a self-pipe watched by the main loop), so the program can end in full.
//
// A main thread that cannot take the call because it is stuck inside a guarded call (a
// plugin looping) is not waited for: a watcher thread ends that call after a short while,
// as if it had faulted, and the main thread goes on to take the request. When even that
// does not bring it back, the watcher lets the program say so (onStuck, on a thread of its
// own, for at most two seconds) and ends the process with the signal's default action.
// The same end comes when, after a signal, the shutdown itself stops moving: a whole check
// (kShutdownMs) passes without a step of it done (it waits for a worker that is stuck: a
// script looping, a long decode). A shutdown that is slow but moving (a loaded machine) is
// let finish; each check that finds it moving says so (onSlowShutdown).
#include <functional>

namespace Platform {

struct TerminationHandlers {
    std::function<void()> onSignal; // main thread, once per signal received
    // Another thread, at most once, just before the end; true when the shutdown had started.
    std::function<void(bool shuttingDown)> onStuck;
    // Another thread, after each check that found the shutdown moving but not done; the
    // milliseconds since the shutdown began to be watched.
    std::function<void(long long watchedMs)> onSlowShutdown;
};

// Installs the handlers on the main thread (the thread whose guarded calls are watched).
void installTerminationHandler(TerminationHandlers handlers);
void removeTerminationHandler();
// Whether one of the signals has come since the handlers were installed: a question that
// it cut short was not answered by the user.
bool terminationRequested();

// The main thread begins to end the program (the loop has returned): from now on, once a
// signal has come, the shutdown must show progress every kShutdownMs or the process ends
// without it.
void noteShutdownStarted();
// A step of the work the shutdown waits for is done (a service released, a worker's task
// finished, a worker stopped). Any thread, at any time; cheap.
void noteShutdownProgress();

// How long a guarded call on the main thread may keep a termination request waiting before
// it is ended, and how long after that before the process ends without it.
constexpr int kStuckCallMs = 1500;
// How long a shutdown after a signal may go without progress before it counts as stuck.
constexpr int kShutdownMs = 3000;

} // namespace Platform
