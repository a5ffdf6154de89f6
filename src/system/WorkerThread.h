#pragma once
// A named background thread with its own first-in-first-out queue of keyed tasks.
// Producers on any thread add tasks, withdraw every queued task of a key, may bound the
// queue (semaphore().setMax right after construction) and wait for what they queued.
// A task that throws does not end the thread: the failure is logged and handed to the
// failure handler, which by default posts it to the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "system/SyncEvent.h"
#include "system/SyncSemaphore.h"

namespace Worker {

class WorkerThread {
public:
    struct Task {
        int32_t key = 0;
        std::function<void()> task;
    };

    // The key of waitAll's marker; producers use other keys.
    static constexpr int32_t kWaitKey = -1;

    // Starts the thread; throws std::system_error when it cannot be started.
    explicit WorkerThread(const char* name);
    // Stops the thread (after its current task) and drops the queued tasks.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Blocks while a bounded queue is full. A stopped worker drops the task unrun, also
    // when it stops while the producer waits for a slot.
    void addTask(int32_t key, std::function<void()> task);
    // Drops every queued task of the key, keeping the order of the others; the running
    // task is not affected.
    void removeTasks(int32_t key);
    // Returns when every task added before the call has finished. Returns at once on a
    // stopped worker and when called from a task of this worker (it would wait on itself).
    void waitAll();
    // Lets the current task finish, ends the thread and drops the queued tasks. Later
    // calls do nothing. Called from a task of this worker it throws std::system_error
    // (resource_deadlock_would_occur): a thread cannot join itself.
    void stop();

    // Tasks waiting in the queue (the running one not counted).
    size_t queuedTasks();
    // True on the worker's own thread.
    bool isCurrentThread() const;
    bool isRunning() const { return running.load(); }
    const char* name() const { return threadName.c_str(); }
    Sync::Semaphore& semaphore() { return queueBound; }

    // Receives every exception a task throws, on the worker's thread, after it is logged.
    // The default posts an owned copy to the main thread as event command 4. An empty
    // function restores the default.
    static void setFailureHandler(std::function<void(const std::exception&)> handler);

private:
    void threadMain();
    bool processTask();
    std::optional<Task> popTask();
    void reportFailure(const std::exception& e);

    const std::string threadName;
    std::mutex mutex; // guards the queue and the running flag's changes
    Sync::Event wake;
    std::deque<Task> queue;
    Sync::Semaphore queueBound;
    std::atomic<bool> running{true};
    std::thread thread;
    std::thread::id threadId; // read by producers while stop() may be joining `thread`
};

} // namespace Worker
