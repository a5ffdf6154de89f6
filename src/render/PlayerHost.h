#pragma once
// What the movie player drives: a performance counter for its clock, the current scene and
// its cursor, the two render workers' playback requests, the sound voice and the 12 ms tick.
// The program joins the real services (MoviePlayerHost); the player's tests give a clock
// they move by hand and workers that answer when told, so every timing rule can be checked
// without waiting for real time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "edit/Scene.h"
#include "system/AlignedBuffer.h"

namespace Media {
class AudioBuffer;
class FrameImage;
}

namespace Render {

class PlayerHost {
public:
    // Fills a frame image from the rendered frame (on the video worker's thread).
    using FrameFill = std::function<void(Media::FrameImage& image)>;
    using VideoDone = std::function<void(int32_t frame, const FrameFill& fill)>;
    using AudioDone = std::function<void(int32_t frame, const Media::AudioBuffer& buffer)>;

    virtual ~PlayerHost() = default;

    // The clock's counter and its ticks per second.
    virtual int64_t counter() = 0;
    virtual int64_t frequency() = 0;
    // Between two readings of the counter while waiting for a frame's time.
    virtual void pause() = 0;
    // The application's cursor: the busy-in-background arrow while playing, the plain arrow
    // after (nothing where no window system runs).
    virtual void showPlayingCursor(bool /*playing*/) {}

    virtual Edit::SceneRef currentScene() = 0;
    // Clamps, stores and announces the current scene's cursor.
    virtual void setCurrentFrame(int32_t frame) = 0;

    // Playback requests of the video worker; queued counts waiting tasks only.
    virtual void requestVideo(int32_t frame, VideoDone done) = 0;
    virtual size_t queuedVideo() = 0;
    // Withdraws the queued playback requests; one the worker is rendering goes on, and its
    // completion may still come.
    virtual void dropVideo() = 0;
    // The worker skips playback requests for frames below this one.
    virtual void setPlaybackFrame(int32_t frame) = 0;
    // An image the frame queue can hold (none where frames are not kept as pictures).
    virtual std::shared_ptr<Media::FrameImage> makeFrameImage() = 0;
    // Playback starts with room for this many frames in its queue: the pictures its images
    // will hold are made now, before the first frame is due (nothing where frames are not
    // kept as pictures).
    virtual void preparePictures(int32_t /*frames*/) {}
    // Playback ended: the pictures made for it that no frame holds go.
    virtual void releasePictures() {}

    virtual void requestAudio(int32_t frame, AudioDone done) = 0;
    virtual size_t queuedAudio() = 0;
    virtual void dropAudio() = 0;
    // Returns once no completion of a request made so far can come any more.
    virtual void waitForRenders() {}

    // The voice: made (or moved) to the rate with its volume; its buffers are kept by
    // whoever plays them until played or flushed.
    virtual void prepareVoice(uint32_t sampleRate, int32_t volume) = 0;
    virtual void setVolume(int32_t volume) = 0;
    virtual bool hasVoice() = 0;
    virtual void startVoice() = 0;
    virtual void stopVoice() = 0;
    virtual void flushVoice() = 0;
    virtual void reclaimVoice() = 0;
    virtual size_t voiceBlocks() = 0;  // blocks the voice has not finished
    virtual uint64_t voiceBytes() = 0; // bytes of the blocks still kept for the voice
    virtual void submitVoice(std::unique_ptr<System::AlignedBuffer> block) = 0;

    // The tick: run on the main thread every period until disarmed.
    virtual void armTimer(uint32_t periodMs, std::function<void()> tick) = 0;
    virtual void disarmTimer() = 0;
};

} // namespace Render
