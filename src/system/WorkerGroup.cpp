#include "system/WorkerGroup.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace Worker {

WorkerGroup::WorkerGroup(const char* name, unsigned count)
{
    count = std::max(count, 1u);
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads.push_back(std::make_unique<WorkerThread>(name));
        } catch (const std::system_error&) {
            if (threads.empty())
                throw;
            break; // fewer threads share the work
        }
    }
}

WorkerGroup::~WorkerGroup() { stop(); }

unsigned WorkerGroup::defaultCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

void WorkerGroup::addTask(std::function<void()> task)
{
    ++unfinished;
    // Counted down when the task is gone: run, or dropped unrun by stop().
    std::shared_ptr<void> done(nullptr, [count = counter](void*) { --*count; });
    WorkerThread& thread = *threads[next.fetch_add(1) % threads.size()];
    thread.addTask(0, [task = std::move(task), done = std::move(done)] { task(); });
}

void WorkerGroup::waitAll()
{
    for (auto& thread : threads)
        thread->waitAll();
}

void WorkerGroup::stop()
{
    for (auto& thread : threads)
        thread->stop();
}

} // namespace Worker
