#pragma once
// SIGTERM and SIGINT turned into a call on the main thread (through a self-pipe watched
// by the main loop), so the program can close its main window and shut down in full.
#include <functional>

namespace Platform {
// Installs the handlers; onSignal runs on the main thread for each signal received.
void installTerminationHandler(std::function<void()> onSignal);
void removeTerminationHandler();
} // namespace Platform
