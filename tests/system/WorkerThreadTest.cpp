#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "system/Log.h"
#include "system/SyncEvent.h"
#include "system/WorkerGroup.h"
#include "system/WorkerThread.h"

using Worker::WorkerThread;

namespace {

// Records what tasks did, from any thread.
class Journal {
public:
    void add(std::string entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> list() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    long indexOf(const std::string& entry) const
    {
        auto all = list();
        auto it = std::find(all.begin(), all.end(), entry);
        return it == all.end() ? -1 : it - all.begin();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> entries;
};

// Long enough for a wrong implementation to show itself; a correct one never depends on it.
void giveOtherThreadsTime()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Occupies the worker until the gate opens; `running` tells the test it has started.
struct BlockingTask {
    Sync::Event gate;
    Sync::Event running;
    std::function<void()> task()
    {
        return [this] {
            running.set();
            gate.wait();
        };
    }
    // Opens the gate from another thread while the test blocks in the call under test.
    std::thread openSoon()
    {
        return std::thread([this] {
            giveOtherThreadsTime();
            gate.set();
        });
    }
};

class WorkerThreadTest : public ::testing::Test {
protected:
    void TearDown() override { WorkerThread::setFailureHandler({}); }
};

TEST_F(WorkerThreadTest, RemoveTasksKeepsTheOtherKeysInOrderAndFreesTheirSlots)
{
    Journal journal;
    BlockingTask first;
    WorkerThread worker("RemoveTest");
    worker.semaphore().setMax(4);
    worker.addTask(0, first.task());
    first.running.wait();
    for (int key : {1, 2, 1, 3})
        worker.addTask(key, [&journal, key] { journal.add(std::to_string(key)); });

    worker.removeTasks(1);
    // The queue was full; the two removed tasks must have given their slots back.
    auto producer = std::async(std::launch::async, [&] {
        worker.addTask(4, [&journal] { journal.add("4"); });
        worker.addTask(5, [&journal] { journal.add("5"); });
    });
    ASSERT_EQ(producer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    first.gate.set();
    worker.waitAll();
    EXPECT_EQ(journal.list(), (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST_F(WorkerThreadTest, BoundedQueueBlocksTheProducerUntilTheWorkerTakesATask)
{
    Journal journal;
    BlockingTask first;
    WorkerThread worker("BoundTest");
    worker.semaphore().setMax(2);
    worker.addTask(1, [&] {
        first.running.set();
        first.gate.wait();
        journal.add("task 1 done");
    });
    first.running.wait();
    // The running task holds no slot: two more fit.
    worker.addTask(2, [&journal] { journal.add("task 2"); });
    worker.addTask(3, [&journal] { journal.add("task 3"); });
    std::thread producer([&] {
        worker.addTask(4, [&journal] { journal.add("task 4"); });
        journal.add("add 4 returned");
    });
    giveOtherThreadsTime();
    first.gate.set();
    producer.join();
    worker.waitAll();

    EXPECT_LT(journal.indexOf("task 1 done"), journal.indexOf("add 4 returned"));
    auto all = journal.list();
    all.erase(std::remove(all.begin(), all.end(), "add 4 returned"), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"task 1 done", "task 2", "task 3", "task 4"}));
}

TEST_F(WorkerThreadTest, WaitAllReturnsAfterEveryEarlierTask)
{
    WorkerThread worker("WaitTest");
    worker.waitAll(); // idle worker

    Journal journal;
    BlockingTask first;
    worker.addTask(1, first.task());
    for (int i = 0; i < 3; ++i)
        worker.addTask(2, [&journal, i] { journal.add(std::to_string(i)); });
    std::thread opener = first.openSoon();
    worker.waitAll();
    EXPECT_EQ(journal.list(), (std::vector<std::string>{"0", "1", "2"}));
    opener.join();
}

TEST_F(WorkerThreadTest, WaitAllThatCannotBeServedReturns)
{
    // From a task of the same worker: it would wait on itself.
    {
        WorkerThread worker("SelfWait");
        bool returned = false;
        worker.addTask(1, [&] {
            worker.waitAll();
            returned = true;
        });
        worker.waitAll();
        EXPECT_TRUE(returned);
    }
    // On a stopped worker: the marker is dropped.
    {
        WorkerThread worker("StoppedWait");
        worker.stop();
        worker.waitAll();
    }
    // Stopped while waiting: the queued marker is dropped and the wait ends.
    {
        BlockingTask first;
        WorkerThread worker("StopWhileWait");
        worker.addTask(1, first.task());
        first.running.wait();
        std::thread waiter([&] { worker.waitAll(); });
        std::thread opener = first.openSoon();
        worker.stop();
        waiter.join();
        opener.join();
    }
}

TEST_F(WorkerThreadTest, StopFinishesTheRunningTaskAndDropsTheQueue)
{
    Journal journal;
    BlockingTask first;
    WorkerThread worker("StopTest");
    worker.addTask(1, [&] {
        first.running.set();
        first.gate.wait();
        journal.add("running task finished");
    });
    first.running.wait();
    for (int i = 0; i < 5; ++i)
        worker.addTask(2, [&journal] { journal.add("queued task ran"); });
    std::thread opener = first.openSoon();
    worker.stop();
    opener.join();
    worker.addTask(3, [&journal] { journal.add("later task ran"); });
    worker.stop(); // again: nothing

    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(journal.list(), (std::vector<std::string>{"running task finished"}));
}

TEST_F(WorkerThreadTest, StopReleasesAProducerBlockedOnAFullQueue)
{
    bool droppedTaskRan = false;
    BlockingTask first;
    WorkerThread worker("StopBlocked");
    worker.semaphore().setMax(1);
    worker.addTask(1, first.task());
    first.running.wait();
    worker.addTask(2, [] {});
    std::thread producer([&] { worker.addTask(3, [&] { droppedTaskRan = true; }); });
    std::thread opener = first.openSoon();
    worker.stop();
    producer.join();
    opener.join();
    EXPECT_FALSE(droppedTaskRan);
}

TEST_F(WorkerThreadTest, StopFromItsOwnTaskRefusesToJoinItself)
{
    std::promise<std::error_code> refusal;
    WorkerThread worker("SelfStop");
    worker.addTask(1, [&] {
        try {
            worker.stop();
            refusal.set_value({});
        } catch (const std::system_error& e) {
            refusal.set_value(e.code());
        }
    });
    EXPECT_EQ(refusal.get_future().get(), std::errc::resource_deadlock_would_occur);
    // The destructor joins the thread, which has left its loop by now.
}

TEST_F(WorkerThreadTest, AThrowingTaskIsLoggedAndHandedOnAndTheThreadGoesOn)
{
    std::mutex mutex;
    std::vector<std::string> handed;
    std::vector<std::string> logged;
    WorkerThread::setFailureHandler([&](const std::exception& e) {
        std::lock_guard lock(mutex);
        handed.push_back(e.what());
    });
    System::Log::setSink([&](const System::Log::Type& type, const char* source, const char* text) {
        std::lock_guard lock(mutex);
        logged.push_back(std::string(type.name) + "|" + source + "|" + text);
    });
    bool laterTaskRan = false;
    {
        WorkerThread worker("PreLoadCache");
        worker.addTask(1, [] { throw std::runtime_error("E"); });
        worker.addTask(1, [&] { laterTaskRan = true; });
        worker.waitAll();
    }
    System::Log::setSink({});

    EXPECT_TRUE(laterTaskRan);
    EXPECT_EQ(handed, (std::vector<std::string>{"E"}));
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                  "ERROR|Worker::WorkerThread::processTask|[PreLoadCache] exception.\nE"),
        logged.end());
}

TEST_F(WorkerThreadTest, TheThreadCarriesTheWorkerName)
{
    std::string name;
    WorkerThread worker("RenderObjectWorkerVideo");
    worker.addTask(1, [&] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        name = buffer;
    });
    worker.waitAll();
    EXPECT_EQ(name, "RenderObjectWor");
}

} // namespace

namespace {

TEST_F(WorkerThreadTest, AGroupKeepsLittleWorkOnItsFirstThreadAndSpreadsTheRest)
{
    Worker::WorkerGroup group("GroupTest", 3);
    ASSERT_EQ(group.size(), 3u);
    std::mutex mutex;
    std::vector<std::thread::id> ran;
    const auto record = [&] {
        std::lock_guard lock(mutex);
        ran.push_back(std::this_thread::get_id());
    };
    // One task at a time: always the same thread.
    for (int i = 0; i < 4; ++i) {
        group.addTask(record);
        group.waitAll();
    }
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), ran[0]), 4);

    // A thread held up does not hold up the task after it: that goes to an idle thread.
    BlockingTask held;
    std::thread::id heldOn;
    group.addTask([&] {
        heldOn = std::this_thread::get_id();
        held.task()();
    });
    held.running.wait();
    std::thread::id next;
    Sync::Event nextRan;
    group.addTask([&] {
        next = std::this_thread::get_id();
        nextRan.set();
    });
    // Had it queued behind the held task, it would run on that thread once the gate opens.
    std::thread opener = held.openSoon();
    nextRan.wait();
    opener.join();
    EXPECT_NE(next, heldOn);

    // Whatever stop() drops unrun is counted as gone.
    for (int i = 0; i < 6; ++i)
        group.addTask(record);
    group.stop();
    EXPECT_EQ(group.outstanding(), 0u);
}

} // namespace
