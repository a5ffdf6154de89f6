#pragma once
// The caches' renders of scene sources ("*" names), done by the render workers: a scene's
// frame on the video worker, a second of its sound on the audio worker.
#include <cstdint>
#include <functional>

#include "cache/SceneHooks.h"
#include "render/ReadAccess.h"

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;

struct CacheSceneSources {
    ProjectSource project;
    // The project's scene with that id, or none. Asked under the read access, or on the main
    // thread, which is the only writer.
    std::function<Edit::SceneRef(int32_t sceneId)> findScene;
    // Whether playback (or an export) runs: waveform builds wait.
    std::function<bool()> isMediaBusy;
};

// A render walks on the asking thread under its read access (taken when the thread holds
// none) and queues its drawing on the worker's object thread; the access lasts until that
// drawing is done. A render asked for on the object thread itself would queue behind its
// own task, so it is not started and the cache sees an empty result.
Cache::SceneHooks makeCacheSceneHooks(CacheSceneSources sources, RenderVideoWorker& video, RenderAudioWorker& audio);

} // namespace Render
