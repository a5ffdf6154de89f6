#pragma once
// A repeating user-interface timer of the main thread. Its callback runs from the main
// event loop every interval until the timer is cleared; setting a set timer re-arms it
// with the new interval and callback and keeps its id. Main thread only.
#include <cstdint>
#include <functional>

namespace System {

class Timer {
public:
    Timer() = default;
    ~Timer(); // clears; raises nothing
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void set(uint32_t intervalMs, std::function<void()> callback);
    void clear();
    uintptr_t id() const { return timerId; }
    bool isSet() const { return timerId != 0; }

private:
    static void timerProc(uintptr_t id);

    uintptr_t timerId = 0;
};

} // namespace System
