#pragma once
// A best-effort last act when the process dies of a fatal signal: the newest recovery
// snapshot is linked to the path the next start looks for, a resume project older than it
// is removed (the next start must not open that older state when the recovery is
// declined), then the signal takes its default course. Only async-signal-safe calls run
// inside the handler.
#include <string>

namespace Platform {
// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. Faults inside a
// guarded call are still caught by the guard, which handles them first.
void installCrashHandler(const std::string& snapshotPath, const std::string& recoveryPath,
    const std::string& resumePath);
void removeCrashHandler();

// This process's id, and whether another process with an id is still running.
int currentProcessId();
bool isProcessRunning(int pid);
} // namespace Platform
