#pragma once
namespace App {
// Acquires every service in start-up order, runs the main loop and releases everything in
// reverse order. Returns the process exit code: 0 after a normal run (an exception that
// escaped the loop included: it was shown and recovered), non-zero when start-up failed.
int runProgram();
} // namespace App
