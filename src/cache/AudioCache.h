#pragma once
// Seconds of source audio, of files and of rendered scenes, and every read of them at any
// rate, speed and offset, resampled from the cached seconds.
#include <cstdint>
#include <memory>
#include <string>

#include "cache/CacheKey.h"
#include "cache/SceneHooks.h"
#include "media/AudioBuffer.h"
#include "system/Config.h"
#include "system/PreLoadCache.h"

namespace Cache {

class AudioCache {
public:
    using Store = System::PreLoadCache<AudioCacheKey, Media::AudioBuffer, CacheKeyHash>;
    static constexpr int32_t kDefaultMegabytes = 64;
    static constexpr int32_t kQueueBound = 16;

    // Where a read starts: samples at the target rate from the start of the object.
    struct Position {
        int64_t start = 0;
        int32_t targetRate = 0;
    };
    // A read position mapped onto the source's seconds.
    struct Mapped {
        int32_t block = 0;
        int32_t blockLength = 0;   // the source rate
        int32_t sampleInBlock = 0;
        int64_t fraction = 0;      // over denominator
        int32_t denominator = 0;   // the target rate
        int64_t step = 0;          // source advance per output sample, in 1/denominator samples
        bool reverse = false;
    };

    explicit AudioCache(const SceneHooks& hooks);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Two channels of count samples, or none when the source has no audio.
    std::unique_ptr<Media::AudioBuffer> getAudio(const std::u16string& file, int32_t track, Position position,
        int32_t count, double offset, double speed);
    // Makes the seconds the same getAudio will read available ahead of time.
    void preloadAudio(const std::u16string& file, int32_t track, Position position, int32_t count, double offset,
        double speed);

    static Mapped mapPosition(int64_t start, int32_t targetRate, int32_t sourceRate, double offset, double speed);
    // The audio rate of a file or scene source; 0 when there is none.
    int32_t getSourceRate(const std::u16string& name);
    // The loader of a file's second key.index.
    void loadBlock(const AudioCacheKey& key);
    // One second of a source: from the cache, a load, or (scenes) a pending render.
    std::shared_ptr<Media::AudioBuffer> getBlock(const AudioCacheKey& key);

    void setMaxSize(int32_t megabytes);
    int32_t getConfiguredSize() const { return megabytes; }
    Store& getStore() { return store; }

    // channel count x bytes of channel 0's storage
    static uint64_t entrySize(const Media::AudioBuffer& buffer);

private:
    const SceneHooks& hooks;
    int32_t megabytes = kDefaultMegabytes;
    System::Config::Section config{"Cache"};
    System::Config::Int sizeValue{config, "AudioCacheSize", &megabytes, kDefaultMegabytes};
    System::Config::SectionSaver saver;
    Store store;
};

} // namespace Cache
