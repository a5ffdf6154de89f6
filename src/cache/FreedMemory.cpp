/*
 * Returns free heap pages to the system with malloc_trim, throttled while caches are working and
 * unthrottled once large work has ended.
 */
#include "cache/FreedMemory.h"

#include <malloc.h>

#include <atomic>
#include <chrono>

#include "platform/gpu/GpuImagePool.h"

namespace Cache {

void returnFreedMemory()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(250);
    static std::atomic<int64_t> last{0};
    const int64_t now = Clock::now().time_since_epoch().count();
    // Of several threads arriving together, one wins the exchange and trims; the others return at
    // once.
    int64_t previous = last.load();
    if (now - previous < std::chrono::duration_cast<Clock::duration>(kInterval).count()
        || !last.compare_exchange_strong(previous, now))
        return;
    malloc_trim(0);
}

void returnIdleMemory(const std::function<void(std::function<void()>)>& later)
{
    Platform::releasePooledImages();
    later([] { malloc_trim(0); });
}

} // namespace Cache
