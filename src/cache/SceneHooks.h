#pragma once
// What the caches need of the scenes and the render workers, which sit above them: the
// rates of a scene, renders of a scene's frame or second of audio delivered later, and
// whether playback or an export runs. Start-up binds them; unbound hooks answer "no such
// scene" and "not busy".
//
// A render completion must be called at most once, on any thread, with the result (none
// when the render failed). A render that is dropped instead (cancelled, worker stopped)
// only has to destroy its completion: the caches then release whoever waits for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"

namespace Cache {

struct SceneRates {
    int32_t videoRate = 0;
    int32_t videoScale = 1;
    int32_t audioRate = 0;
    int32_t lastFrame = 0;
};

struct SceneHooks {
    using FrameCompletion = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;
    using AudioCompletion = std::function<void(std::shared_ptr<Media::AudioBuffer>)>;

    // The scene with that id, or none.
    std::function<std::optional<SceneRates>(int32_t sceneId)> findScene;
    // Renders frame `frame` of the scene on the video render worker.
    std::function<void(int32_t sceneId, int32_t frame, FrameCompletion completion)> renderSceneFrame;
    // Renders second `block` of the scene's audio on the audio render worker.
    std::function<void(int32_t sceneId, int32_t block, AudioCompletion completion)> renderSceneAudioBlock;
    // True while the current scene plays or an export runs: waveform builds wait for later.
    std::function<bool()> isMediaBusy;
    // True, after logging the recursion warning, when the asking thread is walking that
    // scene already: a scene shown inside itself, directly or through others, draws (and
    // sounds) nothing at the repeated level.
    std::function<bool(int32_t sceneId)> refusesSceneFrame;
    std::function<bool(int32_t sceneId)> refusesSceneAudio;
    // True on the thread that draws the scene frames (and on the one that mixes the scene
    // blocks) and delivers them to the cache. A scene entry still pending there is delivered
    // by a task queued behind the asking one (a scene shown inside itself, directly or
    // through others), so the caches answer from what is stored rather than wait for ever.
    std::function<bool()> deliversSceneFrames;
    std::function<bool()> deliversSceneAudio;

    // A scene entry: the stored one, or the pending one's result where waiting can end.
    template <class Store, class Key>
    static auto getScene(Store& store, const Key& key, const std::function<bool()>& deliversHere)
    {
        if (deliversHere && deliversHere())
            return store.find(key);
        return store.get(key, {});
    }
};

} // namespace Cache
