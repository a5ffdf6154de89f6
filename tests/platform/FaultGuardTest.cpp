#include "platform/os/FaultGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>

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
    if (page == MAP_FAILED)
        GTEST_SKIP() << "no executable memory here";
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
}

} // namespace
