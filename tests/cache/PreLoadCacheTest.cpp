// The preload cache: hits, shared loads, failed loads, the byte bound, and that no caller
// is ever left waiting for a load nobody will deliver.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cache/CacheKey.h"
#include "system/PreLoadCache.h"
#include "system/SyncEvent.h"

namespace {

struct Blob {
    int value = 0;
};
using BlobCache = System::PreLoadCache<int32_t, Blob>;
using BlobPtr = std::shared_ptr<Blob>;

BlobPtr blob(int value) { return std::make_shared<Blob>(Blob{value}); }

// A loader that puts `value` with `size` bytes for the key and counts its runs.
BlobCache::Loader putting(BlobCache& cache, int32_t key, int value, uint64_t size, std::atomic<int>& runs)
{
    return [&cache, key, value, size, &runs] {
        ++runs;
        cache.put(key, blob(value), size);
    };
}

TEST(PreLoadCacheTest, HitsAreSharedAndRefreshRecencyButPreloadDoesNot)
{
    BlobCache cache(1, 16); // 1 MiB
    std::atomic<int> runs{0};
    const uint64_t third = (1u << 20) / 3;
    auto a = cache.get(1, putting(cache, 1, 10, third, runs));
    cache.get(2, putting(cache, 2, 20, third, runs));
    cache.get(3, putting(cache, 3, 30, third, runs));
    EXPECT_EQ(cache.get(1, putting(cache, 1, 11, third, runs)), a); // a hit: no load
    EXPECT_EQ(runs, 3);
    cache.preload(2, putting(cache, 2, 21, third, runs)); // cached: changes nothing
    cache.getWorker().waitAll();
    EXPECT_EQ(runs, 3);
    // A fourth entry pushes out the least recently used: 2 (its preload did not refresh it).
    cache.put(4, blob(40), third);
    EXPECT_EQ(cache.find(2), nullptr);
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_NE(cache.find(3), nullptr);
}

TEST(PreLoadCacheTest, TwoWaitersShareOneLoad)
{
    BlobCache cache(1, 16);
    Sync::Event release;
    std::atomic<int> runs{0};
    auto loader = [&] {
        ++runs;
        release.wait();
        cache.put(7, blob(7), 1);
    };
    auto first = std::async(std::launch::async, [&] { return cache.get(7, loader); });
    while (cache.getPendingCount() == 0)
        std::this_thread::yield();
    auto second = std::async(std::launch::async, [&] { return cache.get(7, loader); });
    release.set();
    const BlobPtr a = first.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(second.get(), a);
    EXPECT_EQ(runs, 1);
}

TEST(PreLoadCacheTest, AFailedLoadAnswersEmptyAndIsTriedAgain)
{
    struct Case {
        const char* name;
        std::function<void()> loader;
    };
    const std::vector<Case> cases = {
        {"delivers nothing", [] {}},
        {"throws", [] { throw std::runtime_error("unreadable"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlobCache cache(1, 16);
        std::atomic<int> runs{0};
        auto loader = [&] {
            ++runs;
            c.loader();
        };
        EXPECT_EQ(cache.get(5, loader), nullptr);
        EXPECT_EQ(cache.getPendingCount(), 0u);
        EXPECT_EQ(cache.getCount(), 0u);
        EXPECT_EQ(cache.get(5, loader), nullptr);
        EXPECT_EQ(runs, 2);
    }
}

TEST(PreLoadCacheTest, TheByteBoundEvictsFromTheLeastRecentlyUsedEnd)
{
    BlobCache cache(1, 16);
    const uint64_t mib = 1u << 20;
    cache.put(1, blob(1), mib / 2);
    cache.put(2, blob(2), mib / 2); // exactly the limit: nothing goes
    EXPECT_EQ(cache.getCount(), 2u);
    EXPECT_EQ(cache.getUsedBytes(), mib);
    cache.put(3, blob(3), 1); // one byte over: the oldest goes
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cache.getUsedBytes(), mib / 2 + 1);

    cache.put(3, blob(33), 5); // a new delivery replaces the entry and its size
    EXPECT_EQ(cache.find(3)->value, 33);
    EXPECT_EQ(cache.getUsedBytes(), mib / 2 + 5);
    cache.put(3, nullptr, 100); // an empty delivery changes nothing
    EXPECT_EQ(cache.find(3)->value, 33);

    cache.setMaxSize(2); // raising evicts nothing
    EXPECT_EQ(cache.getCount(), 2u);
    cache.setMaxSize(0); // lowering evicts at once
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.getUsedBytes(), 0u);

    // With no room at all a load still reaches its waiter, and one too large for the
    // limit too; neither is kept.
    std::atomic<int> runs{0};
    EXPECT_EQ(cache.get(9, putting(cache, 9, 9, 1, runs))->value, 9);
    cache.setMaxSize(1);
    cache.put(1, blob(1), 10);
    EXPECT_EQ(cache.get(8, putting(cache, 8, 8, 2 * mib, runs))->value, 8);
    EXPECT_EQ(cache.getCount(), 0u);
}

TEST(PreLoadCacheTest, AKeyWithoutProducerIsNeverLeftPending)
{
    BlobCache cache(1, 16);
    // No loader and nothing pending: empty at once, and no pending key for a second get
    // to wait on forever.
    EXPECT_EQ(cache.get(3, {}), nullptr);
    EXPECT_EQ(cache.getPendingCount(), 0u);
    EXPECT_EQ(cache.get(3, {}), nullptr);
    EXPECT_EQ(cache.find(3), nullptr);
}

TEST(PreLoadCacheTest, AnOutsideProducerDeliversOrReleasesItsWaiters)
{
    BlobCache cache(1, 16);
    // A render on another thread delivers later; get waits for it.
    std::thread render;
    cache.produce(1, [&](const BlobCache::DeliveryPtr& delivery) {
        render = std::thread([delivery] { delivery->deliver(blob(42), 1); });
    });
    const BlobPtr delivered = cache.get(1, {});
    render.join();
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered->value, 42);
    EXPECT_EQ(cache.find(1), delivered);

    // A render that is dropped (its completion destroyed uncalled) releases the waiter.
    BlobCache::DeliveryPtr held;
    cache.produce(2, [&](const BlobCache::DeliveryPtr& delivery) { held = delivery; });
    EXPECT_EQ(cache.getPendingCount(), 1u);
    auto waiter = std::async(std::launch::async, [&] { return cache.get(2, {}); });
    // Gives the waiter time to block on the key (it answers empty either way).
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    held.reset();
    EXPECT_EQ(waiter.get(), nullptr);
    EXPECT_EQ(cache.getPendingCount(), 0u);

    // A failed render (an empty result) resolves the key empty, and a producer that
    // never starts a render leaves nothing pending.
    cache.produce(3, [](const BlobCache::DeliveryPtr& delivery) { delivery->deliver(nullptr, 0); });
    cache.produce(4, [](const BlobCache::DeliveryPtr&) {});
    EXPECT_EQ(cache.getPendingCount(), 0u);
    EXPECT_EQ(cache.get(3, {}), nullptr);
}

TEST(PreLoadCacheTest, StopReleasesWaitersDropsQueuedLoadsAndAnswersEmptyAfterwards)
{
    BlobCache cache(1, 16);
    Sync::Event running;
    std::atomic<int> runs{0};
    cache.preload(1, [&] {
        ++runs;
        running.set();
        while (cache.getWorker().isRunning()) // until stop has begun
            std::this_thread::yield();
    });
    running.wait();
    cache.preload(2, [&] { ++runs; }); // queued behind the running load
    auto waiter = std::async(std::launch::async, [&] { return cache.get(2, {}); });
    cache.stop();
    EXPECT_EQ(waiter.get(), nullptr);
    EXPECT_EQ(runs, 1); // the queued load never ran
    EXPECT_EQ(cache.getPendingCount(), 0u);

    // Afterwards nothing starts and nothing waits.
    EXPECT_EQ(cache.get(5, [&] { cache.put(5, blob(5), 1); }), nullptr);
    cache.preload(6, [&] { ++runs; });
    EXPECT_EQ(cache.getPendingCount(), 0u);
    EXPECT_EQ(runs, 1);
}

TEST(PreLoadCacheTest, ClearWaitsForLoadsAndEmptiesEverything)
{
    BlobCache cache(1, 16);
    std::atomic<int> runs{0};
    cache.preload(1, putting(cache, 1, 1, 1, runs));
    cache.preload(2, putting(cache, 2, 2, 1, runs));
    cache.produce(3, [](const BlobCache::DeliveryPtr&) {}); // resolved at once
    cache.clear();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cache.getCount(), 0u);
    EXPECT_EQ(cache.getUsedBytes(), 0u);
    EXPECT_EQ(cache.getPendingCount(), 0u);
}

TEST(PreLoadCacheTest, RemoveIfDropsSceneSourcesAndKeepsFilesAndPendingKeys)
{
    System::PreLoadCache<Cache::CacheKey, Blob, Cache::CacheKeyHash> cache(1, 16);
    cache.put({u"*1", 0}, blob(1), 10);
    cache.put({u"*12", 5}, blob(2), 10);
    cache.put({u"a.wav", 0}, blob(3), 10);
    std::shared_ptr<void> held;
    cache.produce({u"*3", 0}, [&](const auto& delivery) { held = delivery; });
    cache.removeIf([](const Cache::CacheKey& key) { return Cache::isSceneName(key.name); });
    EXPECT_EQ(cache.getCount(), 1u);
    EXPECT_EQ(cache.getUsedBytes(), 10u);
    EXPECT_NE(cache.find({u"a.wav", 0}), nullptr);
    EXPECT_EQ(cache.getPendingCount(), 1u);
}

TEST(PreLoadCacheTest, KeysCompareNameAndIndexExactly)
{
    Cache::CacheKeyHash hash;
    const Cache::CacheKey a{u"File.wav", 1};
    EXPECT_EQ(hash(a), hash(Cache::CacheKey{u"File.wav", 1}));
    EXPECT_FALSE(a == (Cache::CacheKey{u"file.wav", 1}));
    EXPECT_FALSE(a == (Cache::CacheKey{u"File.wav", 2}));
    // FNV-1a 64 of the empty name is the offset basis, so the empty key hashes as the
    // index bytes alone xor that basis.
    const uint8_t zero[8] = {};
    EXPECT_EQ(hash(Cache::CacheKey{u"", 0}), size_t(System::fnv1a64(zero, 8) ^ 0xcbf29ce484222325ull));
}

} // namespace
