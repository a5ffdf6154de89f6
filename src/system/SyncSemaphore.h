#pragma once
// A counting semaphore that bounds a queue. It is unbounded (acquire never blocks) until
// setMax gives it a maximum. cancel() opens it for good: blocked and later acquires
// return false at once, so producers of a stopped queue never hang.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Sync {

class Semaphore {
public:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Once: n slots, all free. 0, or a second call, changes nothing; a negative n throws.
    void setMax(int32_t n);
    int32_t max() const;
    // Takes a slot, waiting while none is free. False when cancelled.
    bool acquire();
    // Frees count slots; false (nothing freed) when that would exceed the maximum.
    bool release(int32_t count = 1);
    void cancel();

private:
    mutable std::mutex mutex;
    std::condition_variable condition;
    int32_t maximum = 0; // 0: unbounded
    int32_t available = 0;
    bool cancelled = false;
};

} // namespace Sync
