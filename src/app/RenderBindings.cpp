/*
 * Hands the edit, window and cache services callbacks into the other services, and returns for
 * each group a Binding holding the code that clears them. The callbacks capture references, so the
 * services must outlive the Binding: start-up declares it after them, and locals go in reverse
 * order.
 */
#include "app/RenderBindings.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "plugin/OutputService.h"
#include "render/CacheSceneHooks.h"
#include "render/MoviePlayer.h"
#include "render/RenderSeams.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace App {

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
    Edit::Project& project = edit.getProject();
    Render::MoviePlayer& player = render.moviePlayer();
    Render::CacheSceneSources sources;
    sources.project = Render::ProjectSource::of(edit);
    // Looked up by id at each call, so no scene pointer is kept here between calls.
    sources.findScene = [&project](int32_t id) { return project.getScene(id); };
    // Waveforms are not built while the scene plays or an export runs.
    sources.isMediaBusy = [&player] {
        // Fetched at each call; without an output service only playback counts as busy.
        const auto* output = Plugin::OutputService::get();
        return player.isPlaying() || (output && output->isExporting());
    };
    caches.setSceneHooks(Render::makeCacheSceneHooks(std::move(sources), render.videoWorker(), render.audioWorker()));
    Cache::VramCache& vram = caches.getVramCache();
    // This hook is set program-wide and refers into the cache service, so it must be cleared
    // before that service goes.
    Render::Seams::setFrameStatisticHook([&vram] { vram.beginFrame(); });
    return Binding([&caches] {
        Render::Seams::setFrameStatisticHook(nullptr);
        caches.setSceneHooks({});
    });
}

} // namespace App
