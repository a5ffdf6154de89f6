#pragma once
// The level meter of playback: every audio block the player receives is measured per
// channel (a falling peak, a peak hold and a short-term RMS, in dB from -60 to +60) and
// queued by frame; the preview takes the entries up to the frame it shows, so the meter
// shows the sound of the picture on screen, not of the audio rendered ahead.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "media/AudioBuffer.h"

namespace Cache {

class LevelMeter {
public:
    static constexpr float kFloor = -60.0f;
    static constexpr float kCeiling = 60.0f;

    struct ChannelLevel {
        float peak = kFloor;
        float rms = kFloor;
        float hold = kFloor;
    };
    struct LevelEntry {
        int32_t frame = 0;
        ChannelLevel left;
        ChannelLevel right;
    };

    // At play: the scene's video rate and scale set the decay (60 dB a second), the hold
    // time (3 s) and the RMS window (0.4 s of blocks); the meters start empty.
    void reset(int32_t rate, int32_t scale);
    // At stop and after an audio underrun: the queue empties and the shown levels are -60.
    void clear();
    // Measures one frame's block (audio render worker). Nothing while disabled.
    void update(int32_t frame, const Media::AudioBuffer& buffer);
    // Takes every queued entry of a frame up to `frame` into the current level.
    LevelEntry takeUpTo(int32_t frame);

    void setEnabled(bool on) { enabled = on; }
    LevelEntry getCurrent() const;
    size_t getQueuedCount() const;

    // initial + the sum of [first, last).
    static float sumFloats(const float* first, const float* last, float initial);

private:
    struct PeakMeter {
        float hold = kFloor;
        float falling = kFloor;
        float decay = 0;
        int32_t holdFrame = 0;
        int32_t holdLength = 1;
    };
    struct RmsRing {
        int32_t index = 0;
        int32_t length = 1;
        std::vector<float> values = std::vector<float>(1, 0.0f);
    };
    static ChannelLevel measure(PeakMeter& meter, RmsRing& ring, int32_t frame, float peak, float rms);

    mutable std::mutex mutex; // the player's level mutex
    std::atomic<bool> enabled{true}; // the player's setting, read on the audio worker
    LevelEntry current;
    PeakMeter peaks[2];
    RmsRing rings[2];
    std::deque<LevelEntry> queue;
};

} // namespace Cache
