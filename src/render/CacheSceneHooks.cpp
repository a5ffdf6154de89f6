/*
 * Builds the set of functions through which a cache asks for scene pictures and sound. Both render
 * hooks run through renderForCache, which takes read access, lends it to the worker's object
 * thread, looks the scene up and walks it on the calling thread. The hooks copy the sources but
 * hold both workers by reference, so the workers must outlive them.
 */
#include "render/CacheSceneHooks.h"

#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"
#include "system/WorkerThread.h"

namespace Render {

namespace {

// The asking worker's own frame waits for its object thread anyway; any other thread waits
// here, also when the walk throws.
class DrawingWait {
public:
    // A null pointer marks the frame thread, for which the destructor does not wait.
    DrawingWait(Worker::WorkerThread& frameThread, Worker::WorkerThread& objectThread)
        : objectThread(frameThread.isCurrentThread() ? nullptr : &objectThread)
    {
    }
    ~DrawingWait()
    {
        if (objectThread)
            objectThread->waitAll();
    }
    DrawingWait(const DrawingWait&) = delete;
    DrawingWait& operator=(const DrawingWait&) = delete;

private:
    Worker::WorkerThread* objectThread;
};

template <class Walk>
void renderForCache(const CacheSceneSources& sources, int32_t sceneId, Worker::WorkerThread& frameThread,
    Worker::WorkerThread& objectThread, Walk walk)
{
    // On this return, and when no scene is found, the walk never runs and the completion is
    // dropped uncalled.
    if (objectThread.isCurrentThread() || !sources.findScene)
        return;
    ReadAccess access(sources.project);
    ReadAccess::Loan loan(access, objectThread);
    Edit::SceneRef scene = sources.findScene(sceneId);
    if (!scene)
        return;
    // Declared after the access and the loan, so it is destroyed before them: the drawing finishes
    // while both still hold. Moving it up would end the loan under a running drawing.
    DrawingWait wait(frameThread, objectThread);
    walk(*scene);
}

} // namespace

Cache::SceneHooks makeCacheSceneHooks(CacheSceneSources sources, RenderVideoWorker& video, RenderAudioWorker& audio)
{
    Cache::SceneHooks hooks;
    hooks.findScene = [find = sources.findScene](int32_t id) -> std::optional<Cache::SceneRates> {
        Edit::SceneRef scene = find ? find(id) : nullptr;
        if (!scene)
            return std::nullopt;
        return Cache::SceneRates{scene->videoRate, scene->videoScale, scene->audioRate, scene->lastFrame};
    };
    hooks.renderSceneFrame = [sources, &video](int32_t id, int32_t frame,
                                 Cache::SceneHooks::FrameCompletion completion) {
        // The walk runs at most once and before this call returns, which is why it may capture by
        // reference and move the completion.
        renderForCache(sources, id, video.frameWorker(), video.objectWorker(),
            [&](Edit::Scene& scene) { video.renderSceneFrame(scene, frame, std::move(completion)); });
    };
    hooks.renderSceneAudioBlock = [sources, &audio](int32_t id, int32_t block,
                                      Cache::SceneHooks::AudioCompletion completion) {
        renderForCache(sources, id, audio.frameWorker(), audio.objectWorker(),
            [&](Edit::Scene& scene) { audio.createSceneAudioBlock(scene, block, std::move(completion)); });
    };
    hooks.isMediaBusy = sources.isMediaBusy;
    hooks.refusesSceneFrame = [&video](int32_t id) { return video.refuseRecursion(id); };
    hooks.refusesSceneAudio = [&audio](int32_t id) { return audio.refuseRecursion(id); };
    hooks.deliversSceneFrames = [&video] { return video.objectWorker().isCurrentThread(); };
    hooks.deliversSceneAudio = [&audio] { return audio.objectWorker().isCurrentThread(); };
    return hooks;
}

} // namespace Render
