#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until reset.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Sync {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits without time limit until the event is set.
    void wait();
    // Waits at most the time; whether the event was set.
    bool waitFor(std::chrono::milliseconds limit);
    bool isSet() const;

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
};

} // namespace Sync
