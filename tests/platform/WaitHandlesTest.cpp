/*
 * Checks that Platform::WaitHandles runs callbacks for signalled event handles from the Qt event
 * loop: each test registers callbacks, signals, then turns the loop through pump until an effect
 * shows.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/ui/Application.h"
#include "platform/ui/WaitHandles.h"

namespace {
// Gives up silently after 5 seconds, so a callback that never runs shows only in the caller's own
// checks afterwards.
void pump(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

TEST(WaitHandles, SignalledHandleRunsItsFirstCallbackOnce)
{
    Platform::WaitHandles handles;
    Platform::EventHandle event;
    int first = 0, second = 0;
    handles.add(event.fd(), [&] { ++first; });
    handles.add(event.fd(), [&] { ++second; }); // already registered: ignored
    event.signal();
    event.signal();
    pump([&] { return first > 0; });
    // pump returns at the first call; this extra pass lets an unwanted second one surface before
    // the counts are compared.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(first, 1); // the signal is consumed: two signals before the loop ran give one call
    EXPECT_EQ(second, 0);
}

TEST(WaitHandles, ACallbackMayRemoveItsOwnHandleAndAddAnother)
{
    Platform::WaitHandles handles;
    Platform::EventHandle a, b;
    int aCalls = 0, bCalls = 0;
    handles.add(a.fd(), [&] {
        ++aCalls;
        handles.remove(a.fd());
        handles.add(b.fd(), [&] { ++bCalls; });
    });
    a.signal();
    pump([&] { return aCalls > 0; });
    EXPECT_FALSE(handles.contains(a.fd()));
    // Signalled although already removed: aCalls must stay at 1 while b's callback, added from
    // inside a's, still runs.
    a.signal();
    b.signal();
    pump([&] { return bCalls > 0; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 1);
    handles.remove(12345); // unknown: ignored
}

TEST(WaitHandles, AnExceptionInACallbackIsKeptForTheLoopOwner)
{
    Platform::WaitHandles handles;
    Platform::EventHandle event;
    handles.add(event.fd(), [] { throw std::runtime_error("callback failed"); });
    event.signal();
    pump([] { return Platform::hasLoopException(); });
    ASSERT_TRUE(Platform::hasLoopException());
    // Rethrowing also clears the kept exception, so none is left over for later tests.
    EXPECT_THROW(Platform::rethrowLoopException(), std::runtime_error);
    EXPECT_FALSE(Platform::hasLoopException());
}
