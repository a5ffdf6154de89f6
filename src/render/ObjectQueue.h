#pragma once
// Helpers for the owners of a walk (a frame task, a rendering buffer, a scene frame, a scene
// sound block): the queued tasks point into what the owner holds, so the owner lets nothing
// go before they have run, however the walk ends.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "system/WorkerThread.h"

namespace Render {

// Waits for the object worker when it goes out of scope (declare it after what the tasks use).
class ObjectWait {
public:
    explicit ObjectWait(Worker::WorkerThread& worker) : worker(worker) {}
    ~ObjectWait() { worker.waitAll(); }
    ObjectWait(const ObjectWait&) = delete;
    ObjectWait& operator=(const ObjectWait&) = delete;

private:
    Worker::WorkerThread& worker;
};

// When it goes out of scope, queues behind the walk's tasks a task that holds the shared
// things those tasks point into and runs finish (when given) once they have run.
class QueuedRelease {
public:
    QueuedRelease(Worker::WorkerThread& worker, std::vector<std::shared_ptr<void>> held,
        std::function<void()> finish = {})
        : worker(worker), held(std::move(held)), finish(std::move(finish))
    {
    }
    ~QueuedRelease()
    {
        try {
            worker.addTask(0, [held = std::move(held), finish = std::move(finish)] {
                if (finish)
                    finish();
            });
        } catch (...) {
            // Without room for the task the held things go now; no task can run any more.
        }
    }
    QueuedRelease(const QueuedRelease&) = delete;
    QueuedRelease& operator=(const QueuedRelease&) = delete;

private:
    Worker::WorkerThread& worker;
    std::vector<std::shared_ptr<void>> held;
    std::function<void()> finish;
};

} // namespace Render
