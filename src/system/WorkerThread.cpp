#include "system/WorkerThread.h"

#include "system/LineQuota.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/os/TerminationSignals.h"
#include "platform/os/Thread.h"
#include "system/EventPost.h"
#include "system/Log.h"
#include "system/Process.h"

namespace Worker {

namespace {

// The main thread's command that rethrows a worker's failure.
constexpr int kWorkerExceptionCommand = 4;

std::mutex handlerMutex;
std::function<void(const std::exception&)> failureHandler;

void postToMainThread(const std::exception& e)
{
    Event::postException(kWorkerExceptionCommand, e);
}

} // namespace

WorkerThread::WorkerThread(const char* name)
    : threadName(name ? name : "")
{
    thread = std::thread([this] { threadMain(); });
    threadId = thread.get_id();
}

WorkerThread::~WorkerThread()
{
    // Destroying a worker from one of its own tasks cannot join the thread; stop() throws
    // and, leaving a destructor, ends the program rather than leave the thread on freed state.
    stop();
}

void WorkerThread::setFailureHandler(std::function<void(const std::exception&)> handler)
{
    std::lock_guard lock(handlerMutex);
    failureHandler = std::move(handler);
}

void WorkerThread::addTask(int32_t key, std::function<void()> task)
{
    if (!running)
        return;
    // A task handed over by a script run logs within that run's line quota.
    if (auto quota = System::Log::LineQuota::current())
        task = [quota = std::move(quota), inner = std::move(task)] {
            System::Log::LineQuota::Adopt adopt(quota);
            inner();
        };
    if (!queueBound.acquire())
        return; // stopped while waiting for a slot
    std::lock_guard lock(mutex);
    if (!running) {
        queueBound.release();
        return;
    }
    queue.push_back(Task{key, std::move(task)});
    wake.set();
    // A dropped task is destroyed after the lock is released, with the parameter.
}

size_t WorkerThread::queuedTasks()
{
    std::lock_guard lock(mutex);
    return queue.size();
}

bool WorkerThread::isCurrentThread() const { return std::this_thread::get_id() == threadId; }

void WorkerThread::removeTasks(int32_t key)
{
    std::vector<Task> removed;
    {
        std::lock_guard lock(mutex);
        auto kept = std::stable_partition(queue.begin(), queue.end(),
            [key](const Task& t) { return t.key != key; });
        std::move(kept, queue.end(), std::back_inserter(removed));
        queue.erase(kept, queue.end());
        if (!removed.empty())
            queueBound.release(static_cast<int32_t>(removed.size()));
    }
    // Destroyed outside the lock: a task's captures may add or wait in turn.
}

void WorkerThread::waitAll()
{
    if (!running || std::this_thread::get_id() == threadId)
        return;
    // The event is set when the marker task is destroyed: after it ran, but also when it
    // is dropped unrun by stop or removeTasks, so the wait always ends.
    struct Signal {
        std::shared_ptr<Sync::Event> done = std::make_shared<Sync::Event>();
        ~Signal() { done->set(); }
    };
    auto signal = std::make_shared<Signal>();
    std::shared_ptr<Sync::Event> done = signal->done;
    addTask(kWaitKey, [signal = std::move(signal)] {});
    done->wait();
}

void WorkerThread::stop()
{
    {
        std::lock_guard lock(mutex);
        if (running.exchange(false)) {
            // Producers blocked on a full queue give up their adds.
            queueBound.cancel();
        }
        wake.set();
    }
    if (!thread.joinable())
        return;
    if (std::this_thread::get_id() == threadId)
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    thread.join();
    Platform::noteShutdownProgress();
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex);
        dropped.swap(queue);
    }
}

void WorkerThread::threadMain()
{
    Platform::setCurrentThreadName(threadName.c_str());
    System::Process::SetThreadPriority("WorkerThreadPriority");
    for (;;) {
        {
            // The running flag is read under the lock stop() changes it under, so a stop
            // between this test and the wait cannot be missed.
            std::lock_guard lock(mutex);
            if (!running)
                break;
            if (queue.empty())
                wake.reset();
        }
        try {
            wake.wait();
        } catch (const std::exception& e) {
            System::Log::error("Worker::WorkerThread::threadMain", "[%s] wait failed.\n%s", threadName.c_str(),
                e.what());
            break;
        }
        while (running && processTask()) {
        }
    }
}

std::optional<WorkerThread::Task> WorkerThread::popTask()
{
    std::lock_guard lock(mutex);
    if (queue.empty())
        return std::nullopt;
    Task task = std::move(queue.front());
    queue.pop_front();
    // The bound counts waiting tasks, not the running one.
    queueBound.release();
    return task;
}

bool WorkerThread::processTask()
{
    std::optional<Task> task = popTask();
    if (!task)
        return false;
    try {
        if (task->task)
            task->task();
    } catch (const std::exception& e) {
        reportFailure(e);
    } catch (...) {
        reportFailure(std::runtime_error("unknown exception."));
    }
    // A shutdown that waits for this worker is moving.
    Platform::noteShutdownProgress();
    return true;
}

void WorkerThread::reportFailure(const std::exception& e)
{
    System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", threadName.c_str(), e.what());
    std::function<void(const std::exception&)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = failureHandler;
    }
    try {
        if (handler)
            handler(e);
        else
            postToMainThread(e);
    } catch (const std::exception&) {
        // A failing hand-over has been logged by whoever failed; the thread goes on.
    }
}

} // namespace Worker
