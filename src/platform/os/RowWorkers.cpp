/*
 * Shares the rows of one picture between the calling thread and up to three helper threads. The
 * caller publishes a job under the mutex, wakes the helpers and claims chunks alongside them; the
 * threads add what they did to a shared count, and the caller returns when it reaches the job's
 * total. Small pictures, and calls made while another job holds the helpers, run wholly on the
 * caller.
 */
#include "platform/os/RowWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Platform::RowWorkers {
namespace {

class RowHelpers {
public:
    static constexpr uint64_t kSmallPicture = 256 * 1024; // pixels: not worth waking anyone

    static RowHelpers& get()
    {
        static RowHelpers helpers;
        return helpers;
    }

    void run(uint32_t width, uint32_t height, bool helpers, const std::function<void(uint32_t from, uint32_t to)>& rows,
        uint32_t rowsPerChunk)
    {
        rowsPerChunk = std::max(rowsPerChunk, 1u);
        // Rounds up: 100 rows in chunks of 32 give 4 chunks, the last of 4 rows.
        const uint32_t chunks = (height + rowsPerChunk - 1) / rowsPerChunk;
        if (!helpers || threads.empty() || uint64_t(width) * height < kSmallPicture || chunks < 2) {
            rows(0, height);
            return;
        }
        std::unique_lock busy(callMutex, std::try_to_lock);
        if (!busy) {
            rows(0, height);
            return;
        }
        {
            std::lock_guard lock(mutex);
            work = &rows;
            total = chunks;
            rowCount = height;
            chunkRows = rowsPerChunk;
            ++generation;
            // Restarts the chunk number at 0 under the new generation in one store; it comes after
            // the job's fields, so whoever claims a chunk of this generation sees them.
            claimed.store(uint64_t(generation) << 32);
            finished = 0;
        }
        wake.notify_all();
        const uint32_t done = take(generation);
        std::unique_lock lock(mutex);
        finished += done;
        // work points at the caller's function object, so the job must be counted complete before
        // run returns.
        allDone.wait(lock, [&] { return finished == total; });
        // A helper that wakes only now finds no work and goes back to sleep.
        work = nullptr;
    }

    ~RowHelpers()
    {
        {
            // Set under the mutex, so that a helper about to sleep cannot miss the wake.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

private:
    RowHelpers()
    {
        // 8 reported cores give 3 helpers, 4 give 2; 1, or 0 when the number is unknown, gives
        // none.
        const unsigned count = std::min(3u, std::thread::hardware_concurrency() / 2);
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break; // fewer helpers, or none: the callers convert alone
            }
        }
    }

    // Converts chunks of the job of that generation until none is left; the count it did.
    uint32_t take(uint32_t jobGeneration)
    {
        uint32_t done = 0;
        for (;;) {
            uint64_t now = claimed.load();
            uint32_t chunk;
            do {
                // A failed exchange reloads now, so generation and bound are tested again before
                // the next try. Adding 1 to generation 3, chunk 5 (0x300000005) leaves the upper
                // half alone.
                chunk = uint32_t(now);
                if (uint32_t(now >> 32) != jobGeneration || chunk >= total)
                    return done;
            } while (!claimed.compare_exchange_weak(now, now + 1));
            (*work)(chunk * chunkRows, std::min(rowCount, (chunk + 1) * chunkRows));
            ++done;
        }
    }

    void serve()
    {
        uint32_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || (generation != seen && work); });
            if (stopping)
                return;
            seen = generation;
            lock.unlock();
            const uint32_t done = take(seen);
            lock.lock();
            if (done && generation == seen) {
                finished += done;
                if (finished == total)
                    allDone.notify_all();
            }
        }
    }

    std::mutex callMutex; // one picture at a time
    std::mutex mutex;
    std::condition_variable wake, allDone;
    std::vector<std::thread> threads;
    const std::function<void(uint32_t, uint32_t)>* work = nullptr;
    // total is read by helpers still looking for work of the job before; the rest only
    // under the mutex or by whoever holds a chunk of the current job.
    std::atomic<uint32_t> total{0};
    uint32_t rowCount = 0, chunkRows = 1, generation = 0, finished = 0;
    std::atomic<uint64_t> claimed{0}; // generation << 32 | next chunk
    bool stopping = false;
};

} // namespace

void run(uint32_t width, uint32_t height, bool helpers, const std::function<void(uint32_t from, uint32_t to)>& rows,
    uint32_t rowsPerChunk)
{
    RowHelpers::get().run(width, height, helpers, rows, rowsPerChunk);
}

} // namespace Platform::RowWorkers
