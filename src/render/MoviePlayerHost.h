#pragma once
// The movie player's host in the program: the steady clock, the edit service's current
// scene, the render service's workers, the XAudio2 service's voice and a waitable timer
// watched by the window service's main loop.
#include <memory>
#include <thread>

#include "render/PlayerHost.h"

namespace Edit {
class EditService;
}
namespace Media {
class XAudio2Service;
}
namespace Sync {
class Timer;
}
namespace Window {
class WindowService;
}

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;

class MoviePlayerHost : public PlayerHost {
public:
    // The services found now; a missing one leaves its part idle (no voice, no tick).
    MoviePlayerHost(RenderVideoWorker& video, RenderAudioWorker& audio);
    ~MoviePlayerHost() override;

    int64_t counter() override;
    int64_t frequency() override;
    void pause() override;
    void showPlayingCursor(bool playing) override;
    Edit::SceneRef currentScene() override;
    void setCurrentFrame(int32_t frame) override;
    void requestVideo(int32_t frame, VideoDone done) override;
    size_t queuedVideo() override;
    void dropVideo() override;
    void waitForRenders() override;
    void setPlaybackFrame(int32_t frame) override;
    std::shared_ptr<Media::FrameImage> makeFrameImage() override;
    void preparePictures(int32_t frames) override;
    void releasePictures() override;
    void requestAudio(int32_t frame, AudioDone done) override;
    size_t queuedAudio() override;
    void dropAudio() override;
    void prepareVoice(uint32_t sampleRate, int32_t volume) override;
    void setVolume(int32_t volume) override;
    bool hasVoice() override;
    void startVoice() override;
    void stopVoice() override;
    void flushVoice() override;
    void reclaimVoice() override;
    size_t voiceBlocks() override;
    uint64_t voiceBytes() override;
    void submitVoice(std::unique_ptr<System::AlignedBuffer> block) override;
    void armTimer(uint32_t periodMs, std::function<void()> tick) override;
    void disarmTimer() override;

private:
    RenderVideoWorker& video;
    RenderAudioWorker& audio;
    Edit::EditService* edit;
    Media::XAudio2Service* voice;
    Window::WindowService* window;
    std::unique_ptr<Sync::Timer> timer;
    bool timerWatched = false;
    // Makes the render targets a playback's first frames draw into (joined before the next).
    std::thread targets;
    // The frame pictures' counts when the playback started.
    uint64_t madeForPlayback = 0, madeForFrames = 0;
};

} // namespace Render
