/*
 * Spreads independent tasks over several worker threads, picking for each the one with the fewest
 * tasks not yet gone. The counts go up in addTask and come down when a task's captures are
 * destroyed, which covers tasks that ran and tasks that were dropped.
 */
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
            perThread.push_back(std::make_shared<std::atomic<size_t>>(0));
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
    size_t chosen = 0;
    for (size_t i = 1; i < threads.size(); ++i)
        if (perThread[i]->load() < perThread[chosen]->load())
            chosen = i;
    // Counted before the hand-over, because the worker may finish the task and count it down
    // before addTask returns.
    ++unfinished;
    ++*perThread[chosen];
    // Counted down when the task is gone: run, or dropped unrun by stop().
    std::shared_ptr<void> done(nullptr, [total = counter, own = perThread[chosen]](void*) {
        --*own;
        --*total;
    });
    threads[chosen]->addTask(0, [task = std::move(task), done = std::move(done)] { task(); });
}

void WorkerGroup::waitAll()
{
    for (auto& thread : threads)
        thread->waitAll();
}

void WorkerGroup::stop()
{
    // Threads are stopped and joined one by one; later ones keep working until their turn.
    for (auto& thread : threads)
        thread->stop();
}

} // namespace Worker
