#pragma once
namespace System::Process {
// Applies the thread priority stored under key in the "Config" section of system.conf to
// the calling thread. Never fails: a missing, zero or unreadable value, or a refusal of
// the system, leaves the priority as it is (refusals are logged).
void SetThreadPriority(const char* key);
} // namespace System::Process
