#pragma once
#include <functional>

namespace App {
// Acquires every service in start-up order, runs the main loop and releases everything in
// reverse order. Returns the process exit code: 0 after a normal run (an exception that
// escaped the loop included: it was shown and recovered), non-zero when start-up failed.
// afterStartup runs on the main thread once start-up has finished (the command line's
// project is open), just before the loop: tools that drive the program start there; an
// exception from it fails start-up.
int runProgram(const std::function<void()>& afterStartup = {});

// The program's entry: the Qt application, the log hook, the signals that end the program
// in order (SIGTERM, SIGHUP, SIGINT), then runProgram.
int runApplication(int argc, char** argv, const std::function<void()>& afterStartup = {});
} // namespace App
