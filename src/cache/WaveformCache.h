#pragma once
// Level summaries of whole audio tracks for the timeline, built in the background from
// the audio cache's seconds. getWaveform never waits: it answers what is built and
// queues a build when there is room.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "cache/CacheKey.h"
#include "cache/SceneHooks.h"
#include "media/WaveformBuffer.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"

namespace Cache {

class AudioCache;

class WaveformCache {
public:
    using Store = System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer, CacheKeyHash>;
    static constexpr int32_t kDefaultMegabytes = 64;
    static constexpr int32_t kQueueBound = 2;

    WaveformCache(AudioCache& audio, const SceneHooks& hooks);
    ~WaveformCache();
    WaveformCache(const WaveformCache&) = delete;
    WaveformCache& operator=(const WaveformCache&) = delete;

    // The built summary, or none while it is not (a build is queued when there is room).
    std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::u16string& file, int32_t track);
    // The build of a key's summary, on the waveform worker.
    void buildWaveform(const WaveformCacheKey& key);

    // Builds in progress end after their current second, queued ones at once, while set.
    void setCancelBuilds(bool cancel) { cancelBuilds.store(cancel); }
    // Sets the cancel flag, waits until the queued builds have run, clears it.
    void cancelAndWait();

    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    Store& getStore() { return store; }

private:
    bool isCancelled();

    AudioCache& audio;
    const SceneHooks& hooks;
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "WaveformCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    std::atomic<bool> cancelBuilds{false}; // set on the main thread, read by the worker
    Store store;
};

} // namespace Cache
