#pragma once
// Several worker threads of one name for pieces of work that do not depend on each other
// (pictures encoded or decoded at once). A task goes to the thread with the fewest tasks,
// the first such one: a little work keeps to a few threads, so what each thread holds on to
// (the allocator keeps freed memory per thread) stays with those few. A task that throws is
// logged by its worker and the others go on. Callers that need an order of results keep it
// themselves.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "system/WorkerThread.h"

namespace Worker {

class WorkerGroup {
public:
    // At least one thread; throws std::system_error when none can be started.
    WorkerGroup(const char* name, unsigned count);
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Never blocks: the threads' queues are not bounded, callers bound what they add.
    void addTask(std::function<void()> task);
    // Tasks added and not yet finished.
    size_t outstanding() const { return unfinished.load(); }
    size_t size() const { return threads.size(); }
    // Returns when every task added before the call has finished.
    void waitAll();
    // Lets the running tasks finish and drops the queued ones.
    void stop();

    // The processors of the machine, 1 to 8: more threads than that only share the same
    // cores with the render workers.
    static unsigned defaultCount();

private:
    using Count = std::shared_ptr<std::atomic<size_t>>;
    std::vector<std::unique_ptr<WorkerThread>> threads;
    std::vector<Count> perThread; // shared with the tasks, which count down when they are gone
    Count counter = std::make_shared<std::atomic<size_t>>(0);
    std::atomic<size_t>& unfinished = *counter;
};

} // namespace Worker
