/*
 * Exercises listeners kept per event under an owner's address, and commands that the service turns
 * into events, log lines or exceptions. Commands are either processed at once or posted, in which
 * case they wait until the main thread works off its queue. The fixture acquires the service
 * before a test uses it and collects the log lines by which warnings and failed posts are
 * recognised.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "system/EventPost.h"
#include "system/EventService.h"
#include "system/Log.h"

namespace {

struct CapturedLine {
    std::string level, source, text;
};

class EventServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Event::EventService::acquire();
        System::Log::setSink([this](const System::Log::Type& t, const char* source, const char* text) {
            lines.push_back({t.name, source, text});
        });
    }
    void TearDown() override
    {
        // The sink points into this fixture, so it is removed before the fixture goes.
        System::Log::setSink(nullptr);
        Event::EventService::release();
    }
    Event::EventService& events() { return *Event::EventService::get(); }
    std::vector<CapturedLine> lines;
};

} // namespace

TEST_F(EventServiceTest, RemovingAnOwnerKeepsTheOthersInOrderOnEveryList)
{
    std::string calls;
    int a, b, c;
    // Only the owners' addresses matter as identities; the integers are never read, so they need
    // no value.
    for (const void* owner : {static_cast<const void*>(&a), static_cast<const void*>(&b), static_cast<const void*>(&c)}) {
        const char tag = owner == &a ? 'a' : owner == &b ? 'b' : 'c';
        events().addListener<Event::kFocusObjectChanged>(owner, [&calls, tag](const Event::ObjectRef&) { calls += tag; });
        events().addListener<Event::kSceneChanged>(owner, [&calls, tag](int) { calls += tag; });
        events().addListener<Event::kObjectsChanged>(owner, [&calls, tag](const Event::ObjectRef&) { calls += tag; });
    }
    // One call takes b off all three lists. Each list then adds "ac", which makes "acacac" after
    // three rounds.
    events().removeListeners(&b);
    events().list<Event::kFocusObjectChanged>().fire(nullptr);
    events().list<Event::kSceneChanged>().fire(3);
    events().list<Event::kObjectsChanged>().fire(nullptr);
    EXPECT_EQ(calls, "acacac");
}

TEST_F(EventServiceTest, ListenersMayLeaveOrJoinWhileTheListIsCalled)
{
    std::string calls;
    int a, b, c;
    auto& list = events().list<Event::kStartupFinished>();
    // Added before b, so it runs first and can remove b before its turn in the same round.
    list.add(&a, [&] {
        calls += 'a';
        events().removeListeners(&b);                  // not called any more this round
        list.add(&c, [&] { calls += 'c'; });           // called from the next round on
    });
    list.add(&b, [&] { calls += 'b'; });
    list.fire();
    EXPECT_EQ(calls, "a");
    calls.clear();
    // Without this the second round would call a again, which would add another listener for c.
    events().removeListeners(&a);
    list.fire();
    EXPECT_EQ(calls, "c");
}

TEST_F(EventServiceTest, TwoIntListsFireThroughTheSharedForm)
{
    std::vector<std::pair<int, int>> got;
    events().addListener<Event::kFrameRangeChanged>(this, [&](int s, int e) { got.emplace_back(s, e); });
    // Passes the event and its two numbers to the service, which must reach the same listener as
    // firing the list directly.
    events().fireListeners(Event::kFrameRangeChanged, -1, -1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(-1, -1));
}

TEST_F(EventServiceTest, CommandsRunTheirActions)
{
    std::vector<std::pair<int, int>> frames;
    events().addListener<Event::kPreviewFrameReady>(this, [&](int one, int v) { frames.emplace_back(one, v); });
    events().processEventCommandMessage({Event::kPreviewFrame, 42});
    ASSERT_EQ(frames.size(), 1u);
    // The command's value 42 arrives as the second argument, with 1 as the first.
    EXPECT_EQ(frames[0], std::make_pair(1, 42));

    // An unknown command only warns.
    events().processEventCommandMessage({12, 0});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "WARN");
    EXPECT_EQ(lines[0].source, "Event::EventService::processEventCommandMessage");
    EXPECT_EQ(lines[0].text, "unknown EventCommandType.");
    // Emptied so that the first line found below belongs to the next command.
    lines.clear();

    // A shown error text is taken as it is, never as a format.
    events().processEventCommandMessage({Event::kShowError, std::u16string(u"100%s done")});
    // The %s must come out unchanged; used as a format, it would ask for an argument that does not
    // exist.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "show error dialog.\n100%s done");

    // Command 4 turns a worker's failure into an exception on the main thread.
    EXPECT_THROW(
        {
            try {
                events().processEventCommandMessage({Event::kRethrowException, std::runtime_error("E")});
            } catch (const std::runtime_error& e) {
                // The inner handler checks the message and throws again, so that EXPECT_THROW can
                // check the type as well.
                EXPECT_STREQ(e.what(), "E");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(EventServiceTest, PostedCommandsRunOnTheMainThreadAndAFailedPostIsLogged)
{
    // With the queue closed a post has nowhere to go: it returns false, and the loss is logged as
    // an error.
    Platform::closeMainThreadQueue();
    EXPECT_FALSE(Event::postException(Event::kShowException, std::runtime_error("lost")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, "ERROR");
    lines.clear();

    Platform::openMainThreadQueue();
    // A default id belongs to no running thread, so the comparison below also fails if the
    // listener was never called.
    std::thread::id ranOn;
    events().addListener<Event::kCacheLoaded>(this, [&] { ranOn = std::this_thread::get_id(); });
    std::thread worker([] { EXPECT_TRUE(Event::EventService::postEventCommand({Event::kCacheLoadFinished, 0})); });
    // The join only ensures that the command has been posted. The listener runs later, inside
    // processPosted() on this thread.
    worker.join();
    Platform::processPosted();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // A posted rethrow is kept by the loop guard instead of crossing Qt's loop.
    Event::postException(Event::kRethrowException, std::runtime_error("from worker"));
    Platform::processPosted();
    // The exception did not leave processPosted(); it is stored until rethrowLoopException()
    // throws it here with its type and message kept.
    ASSERT_TRUE(Platform::hasLoopException());
    try {
        Platform::rethrowLoopException();
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "from worker");
    }
    Platform::closeMainThreadQueue();
}
