/*
 * Defines the two process-wide atomic flags, both false at start.
 */
#include "system/ProcessState.h"

namespace System {
std::atomic<bool> restartRequested{false};
std::atomic<bool> recoveryInProgress{false};
} // namespace System
