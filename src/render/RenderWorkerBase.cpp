/*
 * Keeps, for each thread, the set of scene keys whose walks are running on it, so that a scene met
 * inside its own walk is noticed. SceneKeyScope enters a key when a walk starts and takes it out
 * when the walk ends, while refuseRecursion only asks. Effect failures are logged each time, but
 * posted as an event once per text.
 */
#include "render/RenderWorkerBase.h"

#include <cstring>

#include "system/EventPost.h"
#include "system/EventService.h"
#include "system/Log.h"

namespace Render {

size_t RenderWorkerBase::KeyHash::operator()(int32_t key) const
{
    unsigned char bytes[sizeof key];
    std::memcpy(bytes, &key, sizeof key);
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 16777619u;
    }
    return hash;
}

RenderWorkerBase::KeySet& RenderWorkerBase::threadKeys()
{
    std::lock_guard lock(keyMutex);
    // Map elements keep their address when the map grows, so the returned reference stays valid
    // after the lock is gone.
    auto [entry, added] = keys.try_emplace(std::this_thread::get_id(), 8, KeyHash());
    if (added)
        entry->second.max_load_factor(1.0f);
    return entry->second;
}

bool RenderWorkerBase::enterScene(int32_t key)
{
    return threadKeys().insert(key).second;
}

void RenderWorkerBase::leaveScene(int32_t key)
{
    threadKeys().erase(key);
}

size_t RenderWorkerBase::sceneKeyCount()
{
    return threadKeys().size();
}

void RenderWorkerBase::clearSceneKeys()
{
    threadKeys().clear();
}

void RenderWorkerBase::warnRecursion(int32_t key)
{
    System::Log::warn("Render::SceneWalk", "recursive scene. index=%d num=%d", key, int(sceneKeyCount()));
}

bool RenderWorkerBase::refuseRecursion(int32_t key)
{
    if (!threadKeys().count(key))
        return false;
    warnRecursion(key);
    return true;
}

void RenderWorkerBase::reportEffectFailure(const char* threadName, const std::exception& e)
{
    System::Log::error("Render::RenderWorkerBase::reportEffectFailure", "[%s] exception.\n%s", threadName, e.what());
    {
        std::lock_guard lock(shownMutex);
        // A failing effect fails again on every frame: one box per text is enough.
        if (!shownFailures.insert(e.what()).second)
            return;
    }
    Event::postException(Event::kShowException, e);
}

SceneKeyScope::SceneKeyScope(RenderWorkerBase& worker, int32_t key)
    : worker(worker), key(key), held(worker.enterScene(key))
{
}

SceneKeyScope::~SceneKeyScope()
{
    // A key that was already present belongs to the outer walk, so the inner scope must leave it
    // in the set.
    if (held)
        worker.leaveScene(key);
}

} // namespace Render
