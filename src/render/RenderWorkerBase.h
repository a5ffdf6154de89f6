#pragma once
// The common base of the video and audio render workers: the keys of the scenes being
// walked, kept per walking thread, and the report of an effect that failed.
#include <cstdint>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "render/RenderSection.h"

namespace Render {

class RenderWorkerBase {
public:
    using RenderSection = Render::RenderSection;

    // A nested render walks with this added to the scene's id.
    static constexpr int32_t kNestedKeyOffset = 1000000000;

    RenderWorkerBase() = default;
    virtual ~RenderWorkerBase() = default;
    RenderWorkerBase(const RenderWorkerBase&) = delete;
    RenderWorkerBase& operator=(const RenderWorkerBase&) = delete;

    // The calling thread's scene keys. A render walks on the thread that asks for it, so a
    // scene met again on the same thread is a recursion, while walks of the same scene on
    // two threads (the audio of a scene read during a video walk, beside the audio
    // worker's own walk) do not see each other.
    bool enterScene(int32_t key);   // false when the key is already being walked here
    void leaveScene(int32_t key);
    size_t sceneKeyCount();
    void clearSceneKeys();
    // Logs that the key is met again inside its own walk.
    void warnRecursion(int32_t key);
    // True, after the warning, when this thread is walking the key already: the scene is
    // asked for inside itself, directly or through other scenes.
    bool refuseRecursion(int32_t key);

    // An effect operation threw: its object is skipped and the frame goes on. The failure
    // is logged as a worker task's failure would be, and each text is shown once.
    void reportEffectFailure(const char* threadName, const std::exception& e);

    // The name under which the walks of this worker report.
    virtual const char* walkerName() const = 0;

private:
    // FNV-1a over the key's four bytes.
    struct KeyHash {
        size_t operator()(int32_t key) const;
    };
    using KeySet = std::unordered_set<int32_t, KeyHash>;

    KeySet& threadKeys();

    std::mutex keyMutex; // guards the map; each set is used by its own thread only
    std::unordered_map<std::thread::id, KeySet> keys;
    std::mutex shownMutex;
    std::set<std::string> shownFailures;
};

// Holds a scene key for the length of a walk, however the walk ends.
class SceneKeyScope {
public:
    SceneKeyScope(RenderWorkerBase& worker, int32_t key);
    ~SceneKeyScope();
    SceneKeyScope(const SceneKeyScope&) = delete;
    SceneKeyScope& operator=(const SceneKeyScope&) = delete;
    bool entered() const { return held; }

private:
    RenderWorkerBase& worker;
    int32_t key;
    bool held;
};

} // namespace Render
