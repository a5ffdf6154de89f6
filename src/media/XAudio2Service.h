#pragma once
// The sound output of the real-time preview: one voice playing interleaved 32-bit float
// stereo at the scene's audio rate, fed by the player with blocks it hands over. The
// service keeps every submitted block until the voice has played it (reclaim) or the
// queue is dropped (clearBuffer). Without an audio device a null voice takes the blocks
// at the real-time rate, so the player's clock runs the same. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "system/AlignedBuffer.h"
#include "system/Service.h"

namespace Platform {
class AudioVoice;
}

namespace Media {

class XAudio2Service : public System::Service<XAudio2Service> {
public:
    XAudio2Service();
    ~XAudio2Service();

    // Makes the voice for the sample rate, or only changes its rate when a device voice
    // exists (the queue and the playing state stay). Never throws: without a device it logs
    // a warning and goes on with the null voice, and the next call tries the device again.
    void createPlayer(uint32_t sampleRate);
    void play();
    void stop();            // queued blocks stay queued
    void setVolume(int32_t volume); // 0..100
    // Reclaims finished blocks, then queues the block (its used size is its byte length).
    void submitBuffer(std::unique_ptr<System::AlignedBuffer> block);
    // Frees the blocks the voice has played to their end (oldest first).
    void reclaim();
    // Drops every queued block; callers stop first.
    void clearBuffer();
    void releasePlayer();

    // Called on the audio thread when a block has played to its end.
    void setBufferEndCallback(std::function<void()> callback);

    bool isPlaying() const { return playing; }
    bool hasPlayer() const { return voice != nullptr; }
    // True while the voice plays nowhere (no device).
    bool isSilent() const;
    uint32_t getSampleRate() const { return sampleRate; }
    uint32_t getQueuedBytes() const { return queuedBytes; }
    size_t getQueuedBlocks() const { return queue.size(); }
    // Blocks the voice has not finished; 0 without a voice.
    uint32_t getVoiceQueued() const;
    // Sample frames the voice has played since it was made.
    uint64_t getFramesPlayed() const;
    // Peak levels (0..1 per channel) of what was played since the last call.
    void takeLevels(float& left, float& right);

    // Tests: never open a device (a null voice is used, with the usual warning).
    static void setDeviceDisabled(bool disabled);

private:
    void initialize();

    std::deque<std::unique_ptr<System::AlignedBuffer>> queue;
    uint32_t queuedBytes = 0;
    bool playing = false;
    std::unique_ptr<Platform::AudioVoice> voice;
    uint32_t sampleRate = 0;
    std::function<void()> bufferEnd;
};

} // namespace Media
