// The workers' read access to the project.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "render/ReadAccess.h"

namespace {

TEST(ReadAccess, TakesTheSceneThatIsCurrentOnceTheLockIsHeld)
{
    Edit::EditLock lock;
    auto first = std::make_shared<Edit::Scene>(1, 0);
    auto second = std::make_shared<Edit::Scene>(2, 1);
    Edit::SceneRef current = first;
    Render::ProjectSource source{&lock, [&] { return current; }};

    // An edit switches scenes while a frame asks for access: the frame renders the scene
    // the edit left current, never the one it replaced.
    lock.lock();
    Edit::SceneRef seen;
    std::thread frame([&] {
        Render::ReadAccess access(source);
        seen = access.scene();
    });
    // Let the frame reach the lock; whether it has or not, the result must be the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    current = second;
    lock.unlock();
    frame.join();
    EXPECT_EQ(seen, second);
}

TEST(ReadAccess, ARenderStartedInsideAFrameUsesTheFramesAccessWhileAWriterWaits)
{
    Edit::EditLock lock;
    auto scene = std::make_shared<Edit::Scene>(1, 0);
    Render::ProjectSource source{&lock, [&] { return scene; }};
    std::atomic<bool> writerWaiting{false};
    std::atomic<bool> nestedDone{false};
    std::thread writer;
    std::thread frame([&] {
        Render::ReadAccess access(source);
        EXPECT_TRUE(access.ownsLock());
        writer = std::thread([&] {
            writerWaiting = true;
            lock.lock(); // waits for the frame; new readers now wait behind it
            lock.unlock();
        });
        while (!writerWaiting)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Locking again here would wait for the writer, which waits for this frame.
        Render::ReadAccess nested(source);
        EXPECT_FALSE(nested.ownsLock());
        EXPECT_EQ(nested.scene(), scene);
        nestedDone = true;
    });
    frame.join();
    writer.join();
    EXPECT_TRUE(nestedDone);
    // The thread's mark went with its access: a later access locks again.
    Render::ReadAccess later(source);
    EXPECT_TRUE(later.ownsLock());
}

} // namespace
