/*
 * Tests two timers. System::Timer runs callbacks from the Qt event loop, so nothing happens until
 * runEventsUntil turns that loop. Sync::Timer has no callback: it makes a descriptor readable,
 * which the test polls and then acknowledges.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <stdexcept>

#include "platform/ui/Application.h"
#include "system/SyncTimer.h"
#include "system/Timer.h"

namespace {

// Runs the event loop until done() holds; false if it never does.
bool runEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// poll also returns 1 for an error on the descriptor, so the returned events are checked for
// readable data.
bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

TEST(SystemTimerTest, SettingTwiceKeepsTheIdAndCallsOnlyTheSecondCallback)
{
    int first = 0;
    int second = 0;
    System::Timer timer;
    timer.set(10, [&] { ++first; });
    uintptr_t id = timer.id();
    ASSERT_NE(id, 0u);
    // Replaces the callback before the loop has run, so the first one can never have been called.
    // Waiting for two calls also shows that the timer repeats.
    timer.set(10, [&] { ++second; });
    EXPECT_EQ(timer.id(), id);
    ASSERT_TRUE(runEventsUntil([&] { return second >= 2; }));
    timer.clear();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(timer.id(), 0u);
}

TEST(SystemTimerTest, ClearingATimerThatWasNeverSetDoesNothing)
{
    System::Timer timer;
    EXPECT_NO_THROW(timer.clear());
    EXPECT_FALSE(timer.isSet());
}

TEST(SystemTimerTest, ACallbackMayClearOrReplaceItsOwnTimer)
{
    int calls = 0;
    int replacementCalls = 0;
    System::Timer clearing;
    clearing.set(10, [&] {
        ++calls;
        clearing.clear();
    });
    System::Timer replacing;
    // The inner call replaces the callback that is running at that moment, so the timer must not
    // depend on the stored one until it returns.
    replacing.set(10, [&] { replacing.set(10, [&] { ++replacementCalls; }); });
    ASSERT_TRUE(runEventsUntil([&] { return calls > 0 && replacementCalls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(clearing.isSet());
}

TEST(SystemTimerTest, ACallbackExceptionDoesNotCrossTheEventLoop)
{
    System::Timer timer;
    timer.set(10, [] { throw std::runtime_error("timer failed"); });
    bool kept = runEventsUntil([] { return Platform::hasLoopException(); });
    // Cleared before the check, since the timer repeats and would throw again in any later event
    // processing.
    timer.clear();
    ASSERT_TRUE(kept);
    try {
        Platform::rethrowLoopException();
        ADD_FAILURE() << "the kept exception was not rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "timer failed");
    }
}

// Each period makes the handle readable once. acknowledge() returns true and resets it, then
// returns false until the next period has passed.
TEST(SyncTimerTest, FiresEveryPeriodUntilCleared)
{
    Sync::Timer timer;
    timer.setInterval(10000);
    EXPECT_FALSE(timer.acknowledge()); // not before its first period

    timer.setInterval(20);
    for (int period = 0; period < 3; ++period) {
        ASSERT_TRUE(waitReadable(timer.handle(), 10000));
        EXPECT_TRUE(timer.acknowledge());
        EXPECT_FALSE(timer.acknowledge()); // acknowledged: reset until the next period
    }
    timer.clear();
    // Long enough for several of the former periods, so a timer still running would be noticed.
    EXPECT_FALSE(waitReadable(timer.handle(), 60));
    EXPECT_FALSE(timer.acknowledge());

    timer.setInterval(20); // runs again after a new interval
    EXPECT_TRUE(waitReadable(timer.handle(), 10000));
}

} // namespace
