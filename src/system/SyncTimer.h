#pragma once
// A periodic timer for work that must keep its rhythm while the event queue is busy. Its
// handle is watched by the main loop, which runs the owner's callback when the timer
// fires; the loop calls acknowledge() first, so periods that pass while the main thread
// is busy give one callback, not a backlog. Main thread only.
#include <cstdint>

namespace Sync {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // First fires after one period, then every period.
    void setInterval(uint32_t periodMs);
    void clear();
    // Resets the handle; true when the timer had fired since the last call.
    bool acknowledge();
    int handle() const { return fd; }

private:
    int fd = -1;
};

} // namespace Sync
