#pragma once
// One thread (the main thread) watched from another: how long it has been inside its
// outermost guarded call (FaultGuard.h), and a way to end that call when it never comes
// back (a plugin that loops), as if the call had faulted with SIGTERM. The code left behind
// keeps whatever state it had, as after a fault.
#include <cstdint>

namespace Platform {

// The calling thread becomes the watched one.
void watchThisThreadsGuards();
// Steady-clock nanoseconds at which the watched thread entered its outermost guarded call;
// 0 while it is in none.
int64_t watchedGuardSince();
// Asks the watched thread to leave its innermost guarded call; nothing happens when it is
// in none by the time the request arrives.
void interruptWatchedGuard();

} // namespace Platform
