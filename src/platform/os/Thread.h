#pragma once
// Naming the calling OS thread (its priority: ThreadPriority.h).
namespace Platform {

// Shows the name in debuggers and process lists; the system keeps its first 15 bytes.
// False with errno set when the system refuses.
bool setCurrentThreadName(const char* name);

} // namespace Platform
