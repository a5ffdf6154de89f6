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
};

} // namespace Cache
