#pragma once
// The one caching engine behind every media cache and the export's read-ahead: a
// byte-bounded, least-recently-used store of shared buffers with its own loading thread.
// A caller gets a cached buffer at once, waits for a load that is already running, or
// starts one; preload starts a load in the background without waiting.
//
// A key is pending only while something is bound to deliver it: a load job queued on the
// worker, or an outside producer (a scene render) holding the key's Delivery. When that
// job ends, is dropped unrun, or the producer lets go of the Delivery without delivering,
// the key is resolved empty, so no caller ever waits for a delivery that cannot come.
// After stop() every waiter is released and get/preload return empty at once.
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "system/SyncEvent.h"
#include "system/WorkerThread.h"

namespace System {

// FNV-1a 64-bit over a byte range, continuing from a running hash.
inline uint64_t fnv1a64(const void* bytes, size_t count, uint64_t hash = 0xcbf29ce484222325ull)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Frame and block numbers of the export's read-ahead: FNV-1a over the 4 little-endian bytes.
struct PreLoadIntHash {
    size_t operator()(int32_t key) const
    {
        const uint8_t bytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
        return size_t(fnv1a64(bytes, 4));
    }
};

template <class Key, class Buffer, class Hash = PreLoadIntHash>
class PreLoadCache {
public:
    using BufferPtr = std::shared_ptr<Buffer>;
    // Builds the key's buffer and hands it to put(); delivering nothing is a failed load.
    using Loader = std::function<void()>;

    struct LoadTask {
        Sync::Event done;
        BufferPtr result;
    };

private:
    struct Entry {
        uint64_t size;
        BufferPtr buffer;
        Key key;
    };
    // Shared with every Delivery, so a producer that outlives the cache delivers into
    // nothing instead of freed memory.
    struct Core {
        std::mutex mutex;
        std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending;
        std::list<Entry> lru; // most recently used first
        std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index;
        uint64_t maxBytes = 0;
        uint64_t usedBytes = 0;
        bool stopped = false;

        void insert(const Key& key, BufferPtr buffer, uint64_t size)
        {
            if (auto found = index.find(key); found != index.end()) {
                usedBytes -= found->second->size;
                lru.erase(found->second);
                index.erase(found);
            }
            lru.push_front(Entry{size, std::move(buffer), key});
            index.emplace(key, lru.begin());
            usedBytes += size;
            trim();
        }
        void trim()
        {
            while (maxBytes < usedBytes && !lru.empty()) {
                usedBytes -= lru.back().size;
                index.erase(lru.back().key);
                lru.pop_back();
            }
        }
        // Stores the buffer and completes the key's pending task with it.
        void put(const Key& key, const BufferPtr& buffer, uint64_t size)
        {
            std::shared_ptr<LoadTask> task;
            {
                std::lock_guard lock(mutex);
                insert(key, buffer, size);
                if (auto found = pending.find(key); found != pending.end()) {
                    task = std::move(found->second);
                    pending.erase(found);
                }
            }
            if (task) {
                task->result = buffer;
                task->done.set();
            }
        }
        // Ends the task empty; takes the key out of pending when the task is still its own.
        void resolve(const Key& key, const std::shared_ptr<LoadTask>& task)
        {
            {
                std::lock_guard lock(mutex);
                if (auto found = pending.find(key); found != pending.end() && found->second == task)
                    pending.erase(found);
            }
            task->done.set();
        }
    };

public:
    // The promise behind one pending key. deliver() puts the buffer (an empty buffer ends
    // the load empty); when the last holder lets it go undelivered, the key's waiters are
    // released empty. Safe to use from any thread, also after the cache is gone.
    class Delivery {
    public:
        Delivery(std::weak_ptr<Core> core, Key key, std::shared_ptr<LoadTask> task)
            : core(std::move(core)), key(std::move(key)), task(std::move(task)) {}
        ~Delivery() { finish(nullptr, 0); }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        void deliver(BufferPtr buffer, uint64_t size) { finish(std::move(buffer), size); }
        const Key& getKey() const { return key; }
    private:
        void finish(BufferPtr buffer, uint64_t size)
        {
            std::shared_ptr<LoadTask> own = std::move(task);
            if (!own)
                return;
            if (auto live = core.lock()) {
                if (buffer)
                    live->put(key, buffer, size);
                live->resolve(key, own);
            } else {
                own->done.set();
            }
        }
        std::weak_ptr<Core> core;
        Key key;
        std::shared_ptr<LoadTask> task;
    };
    using DeliveryPtr = std::shared_ptr<Delivery>;
    // Starts an outside production of the key (a render on another worker) and returns
    // without waiting; whatever it calls later must deliver through the Delivery or drop it.
    using Producer = std::function<void(const DeliveryPtr&)>;

    // Starts the worker "PreLoadCache" with the queue bound and sets the size limit.
    PreLoadCache(uint64_t megabytes, int32_t queueBound) : worker("PreLoadCache"), core(std::make_shared<Core>())
    {
        core->pending.max_load_factor(1.0f);
        core->pending.rehash(8);
        core->index.max_load_factor(1.0f);
        core->index.rehash(8);
        setMaxSize(megabytes);
        worker.semaphore().setMax(queueBound);
    }
    ~PreLoadCache() { stop(); }
    PreLoadCache(const PreLoadCache&) = delete;
    PreLoadCache& operator=(const PreLoadCache&) = delete;

    // A smaller size evicts least recently used entries at once.
    void setMaxSize(uint64_t megabytes)
    {
        std::lock_guard lock(core->mutex);
        core->maxBytes = megabytes << 20;
        core->trim();
    }

    // The cached buffer, or the result of the pending load, or of a load started now on
    // the worker. Empty when the load fails, when there is no loader and nothing pending,
    // or after stop().
    BufferPtr get(const Key& key, const Loader& loader)
    {
        std::shared_ptr<LoadTask> task;
        bool created = false;
        {
            std::lock_guard lock(core->mutex);
            if (core->stopped)
                return nullptr;
            if (auto found = core->index.find(key); found != core->index.end()) {
                core->lru.splice(core->lru.begin(), core->lru, found->second);
                return found->second->buffer;
            }
            if (auto found = core->pending.find(key); found != core->pending.end()) {
                task = found->second;
            } else {
                // Without a loader nobody would deliver a new pending key: answer empty.
                if (!loader)
                    return nullptr;
                task = std::make_shared<LoadTask>();
                core->pending.emplace(key, task);
                created = true;
            }
        }
        if (created)
            queueJob(key, task, loader);
        task->done.wait();
        return task->result;
    }

    // Starts a background load unless the key is cached or pending; never waits for it.
    // A cached key keeps its recency.
    void preload(const Key& key, const Loader& loader)
    {
        if (auto task = claim(key))
            queueJob(key, task, loader);
    }

    // The Producer form of preload: runs the producer (on the calling thread) for a key
    // that is neither cached nor pending.
    void produce(const Key& key, const Producer& producer)
    {
        auto task = claim(key);
        if (!task)
            return;
        auto delivery = std::make_shared<Delivery>(core, key, task);
        if (producer)
            producer(delivery);
    }

    // Delivers a loaded buffer: the most recently used entry, and the result of the key's
    // pending load. An empty buffer changes nothing.
    void put(const Key& key, BufferPtr buffer, uint64_t size)
    {
        if (buffer)
            core->put(key, buffer, size);
    }

    // The cached buffer without waiting or loading.
    BufferPtr find(const Key& key)
    {
        std::lock_guard lock(core->mutex);
        auto found = core->index.find(key);
        if (found == core->index.end())
            return nullptr;
        core->lru.splice(core->lru.begin(), core->lru, found->second);
        return found->second->buffer;
    }

    // Whether the key is cached or being loaded.
    bool contains(const Key& key)
    {
        std::lock_guard lock(core->mutex);
        return core->index.count(key) || core->pending.count(key);
    }

    // Drops every cached entry whose key satisfies the predicate; pending loads stay.
    template <class Predicate>
    void removeIf(Predicate predicate)
    {
        std::lock_guard lock(core->mutex);
        for (auto it = core->lru.begin(); it != core->lru.end();) {
            if (predicate(it->key)) {
                core->usedBytes -= it->size;
                core->index.erase(it->key);
                it = core->lru.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Waits until the worker has run every queued load, then drops every cached entry
    // and releases the waiters of loads still pending (their producers deliver into an
    // empty cache or not at all).
    void clear()
    {
        worker.waitAll();
        std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> released;
        {
            std::lock_guard lock(core->mutex);
            core->lru.clear();
            core->index.clear();
            core->usedBytes = 0;
            released.swap(core->pending);
        }
        for (auto& [key, task] : released)
            task->done.set();
    }

    // Ends background work: the worker is joined, queued loads are dropped, every waiter
    // is released empty, and later get/preload answer empty at once.
    void stop()
    {
        {
            std::lock_guard lock(core->mutex);
            core->stopped = true;
        }
        worker.stop();
        std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> released;
        {
            std::lock_guard lock(core->mutex);
            released.swap(core->pending);
        }
        for (auto& [key, task] : released)
            task->done.set();
    }

    Worker::WorkerThread& getWorker() { return worker; }
    uint64_t getUsedBytes() const
    {
        std::lock_guard lock(core->mutex);
        return core->usedBytes;
    }
    uint64_t getMaxBytes() const
    {
        std::lock_guard lock(core->mutex);
        return core->maxBytes;
    }
    size_t getCount() const
    {
        std::lock_guard lock(core->mutex);
        return core->lru.size();
    }
    size_t getPendingCount() const
    {
        std::lock_guard lock(core->mutex);
        return core->pending.size();
    }

private:
    // A new pending task for a key that is neither cached nor pending, else none.
    std::shared_ptr<LoadTask> claim(const Key& key)
    {
        std::lock_guard lock(core->mutex);
        if (core->stopped || core->index.count(key) || core->pending.count(key))
            return nullptr;
        auto task = std::make_shared<LoadTask>();
        core->pending.emplace(key, task);
        return task;
    }

    // The job holds the key's Delivery: whether the loader delivers, fails, throws, or the
    // worker drops the job unrun, the key leaves pending when the job is gone.
    void queueJob(const Key& key, const std::shared_ptr<LoadTask>& task, const Loader& loader)
    {
        auto delivery = std::make_shared<Delivery>(core, key, task);
        worker.addTask(0, [delivery, loader]() mutable {
            try {
                if (loader)
                    loader();
            } catch (const std::exception&) {
                // A failed load is an empty result for its waiters; the next request retries.
            }
            delivery.reset();
        });
    }

    Worker::WorkerThread worker;
    std::shared_ptr<Core> core;
};

} // namespace System
