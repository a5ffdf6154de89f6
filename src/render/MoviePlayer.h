#pragma once
// Real-time playback of the current scene with sound. While playing, the player keeps a
// window of upcoming frames and audio blocks requested from the render workers, holds the
// results in two queues, shows each frame when its clock reaches the frame's time, feeds
// the audio blocks to the voice, measures their levels and stops after the last frame.
// Starting, stopping and the tick run on the main thread; only the two result callbacks
// run on the render workers' threads.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "cache/LevelMeter.h"
#include "render/PlayerHost.h"
#include "system/Config.h"

namespace Event {
class EventService;
}

namespace Render {

class MoviePlayer {
public:
    static constexpr uint32_t kTickMs = 12;

    struct FrameEntry {
        int32_t frame = 0;
        std::shared_ptr<Media::FrameImage> image;
    };
    struct AudioEntry {
        int32_t frame = 0;
        std::unique_ptr<System::AlignedBuffer> samples; // interleaved stereo floats
    };
    // Counts of the playback that ran last (or runs now).
    struct Statistics {
        int32_t shown = 0;
        // Frames the position passed without showing them, whichever way they were lost:
        // dropped from the queue, arrived late, or skipped unrendered by the worker.
        int32_t dropped = 0;
        int32_t underruns = 0;
        double seconds = 0; // from play to stop
        // The first and the last frame not shown; -1 when every frame was shown.
        int32_t firstDropped = -1, lastDropped = -1;
    };

    // Reads "Player"; stops on lists 6 and 10 of the event service (when there is one).
    explicit MoviePlayer(PlayerHost& host);
    // Stops, writes "Player" back and leaves the event service.
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Plays from the cursor. waitForBuffers: the first frame waits until the read-ahead is
    // rendered; otherwise it comes at most a third of a second after the call.
    void play(bool waitForBuffers);
    // returnToStart puts the cursor back where playback began; otherwise it stays on the
    // frame shown last.
    void stop(bool returnToStart);
    void tick();
    bool isPlaying() const;

    // Results of playback requests, on the render workers' threads.
    // Results of the current round (the workers' completions hand in the round of their
    // request).
    void onVideoFrame(int32_t frame, const PlayerHost::FrameFill& fill);
    void onAudioBlock(int32_t frame, const Media::AudioBuffer& buffer);
    void onVideoFrame(uint32_t round, int32_t frame, const PlayerHost::FrameFill& fill);
    void onAudioBlock(uint32_t round, int32_t frame, const Media::AudioBuffer& buffer);

    // The image of the frame being shown; valid while list 7 is called.
    const Media::FrameImage* getShownImage() const { return shownImage; }
    Cache::LevelMeter& levelMeter() { return levels; }
    // The volume button: 0..100, applied at once.
    void setVolume(int32_t value);
    Statistics getStatistics() const;
    int32_t getVideoWindow() const { return videoWindow; }
    int32_t getAudioWindow() const { return audioWindow; }
    double clockTime() const;

    // "Player".
    int32_t volume = 100;
    int32_t bufferTime = 500;
    int32_t visibleLevelMeter = 1;
    int32_t levelMeterOnlyPlayback = 0;
    int32_t levelMeterThresholdRed = -3;
    int32_t levelMeterThresholdYellow = -20;

private:
    void setClock(double time);
    double frameTime(int64_t frame) const;
    int32_t frameAt(double time) const;
    void requestVideo();
    void rebase();
    void display();
    void refillAudio();
    bool audioRemains();
    void startAudio();
    void feedAudio();
    // An image no longer queued waits for a later frame; its pictures go now (frameMutex held).
    void putBack(std::shared_ptr<Media::FrameImage> image);

    PlayerHost& host;
    Event::EventService* events;
    System::Config::Section config{"Player"};
    System::Config::Int configVolume{config, "Volume", &volume, 100};
    System::Config::Int configBufferTime{config, "BufferTime", &bufferTime, 500};
    System::Config::Int configVisibleLevelMeter{config, "VisibleLevelMeter", &visibleLevelMeter, 1};
    System::Config::Int configOnlyPlayback{config, "LevelMeterOnlyPlayback", &levelMeterOnlyPlayback, 0};
    System::Config::Int configThresholdRed{config, "LevelMeterThresholdRed", &levelMeterThresholdRed, -3};
    System::Config::Int configThresholdYellow{config, "LevelMeterThresholdYellow", &levelMeterThresholdYellow, -20};
    std::unique_ptr<System::Config::SectionSaver> configSaver;

    std::mutex frameMutex; // frameQueue, nextVideoFrame, spareImages
    std::mutex audioMutex; // audioQueue, nextAudioFrame, the audio restart
    // Raised under its queue's mutex whenever the queue is emptied for good (stop, an audio
    // restart): a result asked for before arrives with an older number and is dropped, so
    // stop need not wait for the renders still running.
    std::atomic<uint32_t> videoRound{0};
    std::atomic<uint32_t> audioRound{0};

    // The scene being played; set before its playing flag, so the callbacks that see the
    // flag see the scene's values below.
    Edit::SceneRef scene;
    int32_t rate = 30;
    int32_t scale = 1;
    int32_t nextVideoFrame = 0;
    int32_t nextAudioFrame = 0;
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    double audioStartTime = 0;
    double endTime = 0;
    int32_t videoWindow = 2;
    int32_t audioWindow = 2;
    bool voiceStarted = false;

    Cache::LevelMeter levels;
    std::atomic<int64_t> clockBase{0};
    int64_t clockFrequency = 1;

    std::deque<FrameEntry> frameQueue;
    std::deque<std::shared_ptr<Media::FrameImage>> spareImages;
    std::deque<AudioEntry> audioQueue;
    const Media::FrameImage* shownImage = nullptr;

    // Mirrors the scene's playing flag for other threads (the caches ask whether media is busy).
    std::atomic<bool> running{false};
    std::atomic<int32_t> shown{0};
    // The last frame the playing position reached (shown or passed); frames up to it that
    // were not shown count as dropped.
    std::atomic<int32_t> reachedFrame{0};
    std::atomic<int32_t> firstDropped{-1}, lastDropped{-1};
    // The position moves on to frame, shown or passed (main thread).
    void reach(int32_t frame, bool showing);
    int32_t playStartFrame = 0;
    std::atomic<int32_t> underruns{0};
    int64_t playStartCounter = 0;
    double lastSeconds = 0;
};

} // namespace Render
