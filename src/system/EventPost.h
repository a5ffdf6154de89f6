#pragma once
// Hands an exception from a worker thread to the main thread.
#include <exception>

namespace Event {

// Posts an owned std::runtime_error carrying e.what() to the main window as event command
// `command` (4: rethrow on the main thread; 5: show it). False, and logged, when no main
// window can take it.
bool postException(int command, const std::exception& e);

} // namespace Event
