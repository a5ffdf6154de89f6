#include "platform/os/FaultGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using Platform::Fault;
using Platform::runGuarded;

[[gnu::noinline]] void writeToNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

volatile int quotient;

[[gnu::noinline]] void divideByZero()
{
    volatile int seven = 7, zero = 0;
    quotient = seven / zero;
}

[[gnu::noinline]] int recurse(int depth)
{
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    if (depth == -1) // never: keeps the compiler from seeing an endless recursion
        return 0;
    return recurse(depth + 1) + block[0];
}

TEST(FaultGuard, NormalCallsReturnTrue)
{
    Fault fault;
    int value = 0;
    EXPECT_TRUE(runGuarded([&] { value = 42; }, fault));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(fault.signal, 0);
}

TEST(FaultGuard, FaultsComeBackAsRecords)
{
    struct Case {
        const char* name;
        void (*body)();
        int signal;
    };
    const Case cases[] = {
        {"null write", [] { writeToNull(); }, SIGSEGV},
        {"division by zero", [] { divideByZero(); }, SIGFPE},
        {"stack overflow", [] { recurse(0); }, SIGSEGV},
    };
    for (const Case& c : cases) {
        Fault fault;
        EXPECT_FALSE(runGuarded([&] { c.body(); }, fault)) << c.name;
        EXPECT_EQ(fault.signal, c.signal) << c.name;
        EXPECT_NE(fault.address, nullptr) << c.name;
        EXPECT_EQ(fault.module, "platform_tests") << c.name;
    }
    // The guard still works after the faults (signals unblocked, state restored).
    Fault fault;
    EXPECT_FALSE(runGuarded([] { writeToNull(); }, fault));
}

TEST(FaultGuard, AFaultInCodeOfNoModuleIsUnknown)
{
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED) << "no executable memory could be mapped";
    const unsigned char ud2[] = {0x0F, 0x0B};
    std::memcpy(page, ud2, sizeof(ud2));
    Fault fault;
    EXPECT_FALSE(runGuarded([&] { reinterpret_cast<void (*)()>(page)(); }, fault));
    EXPECT_EQ(fault.signal, SIGILL);
    EXPECT_EQ(fault.address, page);
    EXPECT_EQ(fault.module, "unknown");
    munmap(page, 4096);
}

TEST(FaultGuard, NestedGuardsAndExceptions)
{
    Fault outer, inner;
    bool innerResult = true;
    EXPECT_TRUE(runGuarded([&] { innerResult = runGuarded([] { writeToNull(); }, inner); }, outer));
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(inner.signal, SIGSEGV);

    // An exception leaves the guard like a return does; the outer guard is in force again.
    EXPECT_FALSE(runGuarded(
        [&] {
            EXPECT_THROW(runGuarded([] { throw std::runtime_error("x"); }, inner), std::runtime_error);
            writeToNull();
        },
        outer));
    EXPECT_EQ(outer.signal, SIGSEGV);
}

TEST(FaultGuard, EachThreadHasItsOwnGuard)
{
    Fault fault;
    bool result = true;
    std::thread worker([&] { result = runGuarded([] { divideByZero(); }, fault); });
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(fault.signal, SIGFPE);
}

TEST(FaultGuardDeathTest, FaultsOutsideAGuardKeepTheirDefaultAction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fault fault;
    runGuarded([] {}, fault); // the handlers are in place from here on
    EXPECT_EXIT(writeToNull(), testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(std::raise(SIGBUS), testing::KilledBySignal(SIGBUS), "");
    // A thread that belongs to no object's record is not covered either.
    Platform::FaultContext unrelated;
    EXPECT_EXIT(
        {
            std::thread thread(writeToNull);
            thread.join();
        },
        testing::KilledBySignal(SIGSEGV), "");
}

// A thread of "the library" started inside an adopting call: it waits for the word, then
// faults. Everything it touches is leaked on purpose, as the program leaks a faulted
// object: the parked thread and an abandoned wait may still refer to it.
struct LibraryThread {
    Platform::FaultContext& context = *new Platform::FaultContext;
    std::mutex& mutex = *new std::mutex;
    std::condition_variable& wakeUp = *new std::condition_variable;
    bool go = false;
    std::atomic<pid_t> thread{0};

    LibraryThread()
    {
        Fault fault;
        EXPECT_TRUE(context.run(
            [&] {
                context.beginAdopting();
                std::thread([this] {
                    thread = gettid();
                    {
                        std::unique_lock lock(mutex);
                        wakeUp.wait(lock, [this] { return go; });
                    }
                    writeToNull();
                }).detach();
                EXPECT_TRUE(context.endAdopting("library"));
            },
            fault));
        EXPECT_EQ(context.threadCount(), 1u);
    }
    void release()
    {
        std::lock_guard lock(mutex);
        go = true;
        wakeUp.notify_all();
    }
    // The line of the thread's status with the key.
    std::string status(const std::string& key) const
    {
        std::ifstream file("/proc/self/task/" + std::to_string(thread.load()) + "/status");
        std::string line;
        while (std::getline(file, line))
            if (line.rfind(key + ":", 0) == 0)
                return line.substr(key.size() + 1);
        return {};
    }
    // The thread ends up paused for good, with every signal it could be resumed by blocked.
    void expectParked() const
    {
        std::string call;
        do {
            std::this_thread::yield();
            std::ifstream file("/proc/self/task/" + std::to_string(thread.load()) + "/syscall");
            std::getline(file, call);
        } while (call.rfind(std::to_string(SYS_pause) + " ", 0) != 0);
        EXPECT_NE(status("State").find("S (sleeping)"), std::string::npos);
        const unsigned long long blocked = std::stoull(status("SigBlk"), nullptr, 16);
        for (int signal : {SIGSEGV, SIGINT, SIGTERM, SIGUSR1})
            EXPECT_TRUE(blocked >> (signal - 1) & 1) << signal;
    }
};

std::string threadName(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

TEST(FaultGuardContext, AFaultOnTheObjectsThreadEndsTheCallWaitingForIt)
{
    // The call waits at once, or first runs on (the first wake finds it busy and is ignored).
    for (bool busyFirst : {false, true}) {
        SCOPED_TRACE(busyFirst);
        const std::string ownName = threadName(gettid());
        LibraryThread library;
        while (library.thread == 0)
            std::this_thread::yield();
        EXPECT_EQ(threadName(library.thread), "library");
        EXPECT_EQ(threadName(gettid()), ownName);

        Fault fault;
        bool waited = false;
        // The call waits on a condition that never comes true, as a decoder call waits for
        // a frame from a thread that will never deliver it.
        EXPECT_FALSE(library.context.run(
            [&] {
                library.release();
                if (busyFirst)
                    while (!library.context.faulted())
                        std::this_thread::yield();
                std::unique_lock lock(library.mutex);
                waited = true;
                library.wakeUp.wait(lock, [] { return false; });
            },
            fault));
        EXPECT_TRUE(waited);
        EXPECT_EQ(fault.signal, SIGSEGV);
        EXPECT_NE(fault.address, nullptr);
        EXPECT_EQ(fault.module, "platform_tests");
        library.expectParked();

        // The object is not entered again.
        bool entered = false;
        Fault again;
        EXPECT_FALSE(library.context.run([&] { entered = true; }, again));
        EXPECT_FALSE(entered);
        EXPECT_EQ(again.address, fault.address);
    }
    // Guards on this thread work as before.
    Fault fault;
    EXPECT_FALSE(runGuarded([] { divideByZero(); }, fault));
    EXPECT_EQ(fault.signal, SIGFPE);
}

TEST(FaultGuardContext, AFaultWithNoCallInsideFailsTheNextCall)
{
    LibraryThread library;
    library.release();
    while (!library.context.faulted())
        std::this_thread::yield();
    library.expectParked();
    bool entered = false;
    Fault fault;
    EXPECT_FALSE(library.context.run([&] { entered = true; }, fault));
    EXPECT_FALSE(entered);
    EXPECT_EQ(fault.signal, SIGSEGV);
    EXPECT_EQ(fault.module, "platform_tests");
}

TEST(FaultGuardContext, CallsIntoAHealthyObjectRunAndNest)
{
    Platform::FaultContext context;
    Fault fault;
    int value = 0;
    EXPECT_TRUE(context.run([&] { EXPECT_TRUE(context.run([&] { value = 7; }, fault)); }, fault));
    EXPECT_EQ(value, 7);
    // A fault of the caller's own inside a call is the call's fault; the object is not
    // marked, since its threads did nothing wrong.
    EXPECT_FALSE(context.run([] { writeToNull(); }, fault));
    EXPECT_EQ(fault.signal, SIGSEGV);
    EXPECT_FALSE(context.faulted());
    EXPECT_TRUE(context.run([&] { value = 8; }, fault));
    EXPECT_EQ(value, 8);
    // A fault while threads are being started gives the thread its name back.
    const std::string ownName = threadName(gettid());
    EXPECT_FALSE(context.run(
        [&] {
            context.beginAdopting();
            writeToNull();
        },
        fault));
    EXPECT_EQ(threadName(gettid()), ownName);
}

} // namespace
