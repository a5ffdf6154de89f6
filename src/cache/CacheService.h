#pragma once
// The owner of the media caches: built at start-up after the input service, in the order
// image, audio, model, waveform, VRAM; stopped at shutdown before the render workers.
// Effects and panes reach it through Cache::CacheInstance.
#include <atomic>
#include <cstdint>
#include <memory>

#include "cache/AudioCache.h"
#include "cache/ImageCache.h"
#include "cache/ModelCache.h"
#include "cache/SceneHooks.h"
#include "cache/StagingBuffers.h"
#include "cache/VramCache.h"
#include "cache/WaveformCache.h"
#include "system/Service.h"

namespace Cache {

class CacheService : public System::Service<CacheService> {
public:
    CacheService();
    ~CacheService();
    CacheService(const CacheService&) = delete;
    CacheService& operator=(const CacheService&) = delete;

    ImageCache& getImageCache() { return *image; }
    AudioCache& getAudioCache() { return *audio; }
    ModelCache& getModelCache() { return *model; }
    WaveformCache& getWaveformCache() { return *waveform; }
    VramCache& getVramCache() { return *vram; }

    // Bound by start-up once the edit and render services exist, before any render.
    void setSceneHooks(SceneHooks bound) { hooks = std::move(bound); }
    const SceneHooks& getSceneHooks() const { return hooks; }

    // Discarding the caches ("キャッシュを破棄", and after the input plugin order changes):
    // waits for every loader thread, empties the media caches, closes the input service's
    // open files and advances the media generation. The caller holds the edit transaction.
    void discardCaches();
    // Before the current scene changes: stops waveform builds (waiting for the queued ones)
    // and drops every scene-sourced entry of the image and audio caches.
    void prepareSceneSwitch();
    // Shutdown: every cache's loader is stopped and its waiters released.
    void stop();

    // The media generation: starts at 1; the media inputs compare it with the one they
    // stored to know that their files must be opened again.
    static int32_t getMediaGeneration() { return mediaGeneration.load(); }

    // The readers' and writers' scratch buffers.
    VideoStagingBuffer videoReadBuffer;
    AudioStagingBuffer audioReadBuffer;
    VideoStagingBuffer videoWriteBuffer;
    AudioWriteStagingBuffer audioWriteBuffer;

private:
    static inline std::atomic<int32_t> mediaGeneration{1};

    SceneHooks hooks;
    std::unique_ptr<ImageCache> image;
    std::unique_ptr<AudioCache> audio;
    std::unique_ptr<ModelCache> model;
    std::unique_ptr<WaveformCache> waveform;
    std::unique_ptr<VramCache> vram;
};

// The mix-in through which effects and panes reach the caches.
class CacheInstance {
public:
    CacheInstance() : cacheService(CacheService::get()) {}
protected:
    CacheService* cacheService;
};

} // namespace Cache
