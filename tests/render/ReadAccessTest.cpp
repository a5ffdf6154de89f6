// The workers' read access to the project.
#include <gtest/gtest.h>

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

} // namespace
