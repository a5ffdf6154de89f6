#pragma once
// The project's reader-writer lock: exclusive for edit transactions, shared for render
// workers for a whole frame or audio block. A waiting writer stops new readers, so a
// stream of renders never starves an edit.
#include <condition_variable>
#include <mutex>

namespace Edit {

class EditLock {
public:
    void lock()
    {
        std::unique_lock guard(mutex);
        ++waitingWriters;
        writerGate.wait(guard, [this] { return !writing && readers == 0; });
        --waitingWriters;
        writing = true;
        ++heldCount();
    }
    void unlock()
    {
        --heldCount();
        {
            std::lock_guard guard(mutex);
            writing = false;
        }
        writerGate.notify_one();
        readerGate.notify_all();
    }
    void lock_shared()
    {
        std::unique_lock guard(mutex);
        readerGate.wait(guard, [this] { return !writing && waitingWriters == 0; });
        ++readers;
        ++heldCount();
    }
    void unlock_shared()
    {
        --heldCount();
        bool last;
        {
            std::lock_guard guard(mutex);
            last = --readers == 0;
        }
        if (last)
            writerGate.notify_one();
    }

    // Whether the calling thread holds some edit lock, shared or exclusive: code that is
    // about to wait for the main thread asks first, as the main thread may need the lock.
    static bool heldByThisThread() { return heldCount() > 0; }

private:
    static int& heldCount()
    {
        thread_local int count = 0;
        return count;
    }

    std::mutex mutex;
    std::condition_variable writerGate;
    std::condition_variable readerGate;
    int readers = 0;
    int waitingWriters = 0;
    bool writing = false;
};

} // namespace Edit
