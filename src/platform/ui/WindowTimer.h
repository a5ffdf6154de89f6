#pragma once
// Repeating timers of the main thread, delivered by Qt's event loop to one shared
// procedure with the timer's id. The procedure runs guarded (see Application.h): an
// exception is kept for the program entry and ends the loop. Main thread only.
#include <cstdint>

namespace Platform::WindowTimer {

using Procedure = void (*)(uintptr_t id);

// id 0 (or an id that is not running) starts a new timer and returns its new id; the id
// of a running timer re-arms it with the new interval and procedure and keeps the id.
// Returns 0 with errno set when there is no application or the caller is not its thread.
uintptr_t set(uintptr_t id, uint32_t intervalMs, Procedure procedure);
// Stops and forgets the timer; false with errno set for an id that is not running.
bool kill(uintptr_t id);

} // namespace Platform::WindowTimer
