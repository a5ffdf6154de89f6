#include "app/RenderBindings.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "render/MoviePlayer.h"
#include "render/ReadAccess.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderSeams.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/WorkerThread.h"
#include "window/WindowService.h"

namespace App {

namespace {

// A scene render for a cache walks on the asking thread under its read access (taken here
// when the thread holds none) and queues its drawing on the worker's object thread. The
// access must last until that drawing is done: the asking worker's own frame waits for it
// anyway; any other thread waits here. A walk asked for from the object thread itself would
// queue behind its own task, so it is not started: the cache sees an empty result.
template <class Walk>
void renderForCache(const Render::ProjectSource& source, Edit::Project& project, int32_t sceneId,
    Worker::WorkerThread& frameThread, Worker::WorkerThread& objectThread, Walk walk)
{
    if (objectThread.isCurrentThread())
        return;
    Render::ReadAccess access(source);
    Edit::SceneRef scene = project.getScene(sceneId);
    if (!scene)
        return;
    walk(*scene);
    if (!frameThread.isCurrentThread())
        objectThread.waitAll();
}

} // namespace

Binding bindSceneSwitch(Edit::EditService& edit, Cache::CacheService& caches)
{
    edit.hooks.drainCaches = [&caches] { caches.prepareSceneSwitch(); };
    return Binding([&edit] { edit.hooks.drainCaches = nullptr; });
}

Binding bindPlayback(Edit::EditService& edit, Window::WindowService& window, Render::RenderService& render)
{
    Render::MoviePlayer& player = render.moviePlayer();
    edit.hooks.stopPlayback = [&player] { player.stop(false); };
    window.setStopPlayback([&player] { player.stop(false); });
    return Binding([&edit, &window] {
        edit.hooks.stopPlayback = nullptr;
        window.setStopPlayback(nullptr);
    });
}

Binding bindCacheScenes(Cache::CacheService& caches, Edit::EditService& edit, Render::RenderService& render)
{
    Cache::SceneHooks hooks;
    Edit::Project& project = edit.getProject();
    const Render::ProjectSource source = Render::ProjectSource::of(edit);
    // Asked by renders under their read access, or by the main thread, the only writer.
    hooks.findScene = [&project](int32_t id) -> std::optional<Cache::SceneRates> {
        Edit::SceneRef scene = project.getScene(id);
        if (!scene)
            return std::nullopt;
        return Cache::SceneRates{scene->videoRate, scene->videoScale, scene->audioRate};
    };
    Render::RenderVideoWorker& video = render.videoWorker();
    hooks.renderSceneFrame = [source, &project, &video](int32_t id, int32_t frame,
                                 Cache::SceneHooks::FrameCompletion completion) {
        renderForCache(source, project, id, video.frameWorker(), video.objectWorker(),
            [&](Edit::Scene& scene) { video.renderSceneFrame(scene, frame, std::move(completion)); });
    };
    Render::RenderAudioWorker& audio = render.audioWorker();
    hooks.renderSceneAudioBlock = [source, &project, &audio](int32_t id, int32_t block,
                                      Cache::SceneHooks::AudioCompletion completion) {
        renderForCache(source, project, id, audio.frameWorker(), audio.objectWorker(),
            [&](Edit::Scene& scene) { audio.createSceneAudioBlock(scene, block, std::move(completion)); });
    };
    Render::MoviePlayer& player = render.moviePlayer();
    hooks.isMediaBusy = [&player] { return player.isPlaying(); };
    caches.setSceneHooks(std::move(hooks));
    Cache::VramCache& vram = caches.getVramCache();
    Render::Seams::setFrameStatisticHook([&vram] { vram.beginFrame(); });
    return Binding([&caches] {
        Render::Seams::setFrameStatisticHook(nullptr);
        caches.setSceneHooks({});
    });
}

} // namespace App
