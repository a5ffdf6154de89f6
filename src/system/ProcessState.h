#pragma once
// Process-wide flags read across services at the end of a run.
#include <atomic>

namespace System {
// Set by the plugin install before it ends the loop: the program restarts itself.
extern std::atomic<bool> restartRequested;
// Set when an exception escaped the loop and crash recovery runs.
extern std::atomic<bool> recoveryInProgress;
} // namespace System
