#pragma once
// A source of sound for the preview: interleaved 32-bit float stereo at a sample rate,
// fed with a queue of caller-owned blocks that it plays in submission order. A voice
// either plays on the default audio device (Qt Multimedia, pulled by the device) or, when
// there is none, is a null voice that consumes its queue at the real-time rate, so every
// clock that watches the queue keeps the same pace with or without sound.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Platform {

class AudioVoice {
public:
    static constexpr uint32_t kChannels = 2;
    static constexpr uint32_t kFrameBytes = kChannels * sizeof(float);

    // Called on the voice's audio thread each time a block has been played to its end
    // (never for blocks dropped by flush).
    using BufferEnd = std::function<void()>;

    struct Levels {
        float peak[kChannels] = {0.0f, 0.0f}; // largest absolute sample since the last call
    };

    // A voice on the default output device, or null with the reason in failure. Call
    // from the thread that runs the Qt event loop: the device pulls from there.
    static std::unique_ptr<AudioVoice> openDevice(uint32_t sampleRate, std::string& failure);
    static std::unique_ptr<AudioVoice> openNull(uint32_t sampleRate);
    // Tests and headless runs: openDevice always fails, so nothing makes a sound.
    static void setDevicesDisabled(bool disabled);

    virtual ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Queues a block of whole frames. The memory stays the caller's and must live until
    // the block is reported finished (buffersQueued() dropped below it) or flushed.
    void submit(const void* data, size_t bytes);
    // Drops every queued block; on return no block is referenced any more.
    virtual void flush();
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setSampleRate(uint32_t sampleRate) = 0;
    virtual bool isNull() const = 0;

    void setVolume(float volume);   // 0..1, applied to the samples
    void setBufferEndCallback(BufferEnd callback);
    uint32_t buffersQueued() const; // blocks not yet played to their end
    uint64_t framesPlayed() const;  // sample frames taken from the queue since creation
    Levels takeLevels();
    uint32_t sampleRate() const { return rate.load(); }

protected:
    explicit AudioVoice(uint32_t sampleRate) : rate(sampleRate) {}
    // Moves up to frames sample frames from the queue to out (volume applied) and returns
    // how many it moved; out may be null to consume without output.
    size_t pull(float* out, size_t frames);

    std::atomic<uint32_t> rate;

private:
    struct Block {
        const uint8_t* data;
        size_t bytes;
        size_t offset;
    };
    mutable std::mutex mutex;
    std::deque<Block> queue;
    BufferEnd bufferEnd;
    float volume = 1.0f;
    uint64_t played = 0;
    Levels levels;
};

} // namespace Platform
