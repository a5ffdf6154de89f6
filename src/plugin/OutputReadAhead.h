#pragma once
// The export's two read-ahead caches: frames and their sound rendered ahead on the render
// workers (one-off requests) while the writer encodes the frame before. A request for
// frame f also starts frames up to f + depth / 2; each cache keeps depth entries.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "media/ImageBuffer.h"
#include "media/RawAudioBuffer.h"
#include "plugin/OutputFile.h"
#include "system/PreLoadCache.h"

namespace Render {
class RenderVideoWorker;
class RenderAudioWorker;
}

namespace Plugin {

class OutputReadAhead : public OutputFrameSource {
public:
    // Renders a frame ahead and hands its result (none on failure) to deliver, on any
    // thread, now or later; a deliver that is dropped uncalled ends the frame empty.
    using VideoDeliver = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;
    using AudioDeliver = std::function<void(std::shared_ptr<Media::RawAudioBuffer>)>;
    struct Renderers {
        std::function<void(int32_t frame, int32_t format, bool straightAlpha, VideoDeliver deliver)> video;
        std::function<void(int32_t frame, uint32_t formatTag, AudioDeliver deliver)> audio;
        // Lets go of what the renderers keep between frames (the picture of a still frame).
        std::function<void()> forget;
    };
    // One-off requests to the render service's workers.
    static Renderers renderServiceRenderers();

    explicit OutputReadAhead(Renderers renderers = renderServiceRenderers());
    ~OutputReadAhead() override;

    void reset() override;
    std::shared_ptr<Media::ImageBuffer> video(int32_t frame, int32_t lastFrame, int32_t format,
        bool straightAlpha) override;
    std::shared_ptr<Media::RawAudioBuffer> audio(int32_t frame, int32_t lastFrame, uint32_t formatTag) override;
    void setVideoDepth(uint32_t depth) override;
    void setAudioDepth(uint32_t depth) override;

    // Waits for the caches' workers, drops their pending loads and entries.
    void clear();
    // Ends the caches' workers (shutdown).
    void stop();

    size_t videoCount() const { return videoCache.getCount(); }
    size_t audioCount() const { return audioCache.getCount(); }

private:
    using VideoCache = System::PreLoadCache<int32_t, Media::ImageBuffer>;
    using AudioCache = System::PreLoadCache<int32_t, Media::RawAudioBuffer>;

    // Every entry weighs one unit of the cache's size, so its limit counts entries.
    static constexpr uint64_t kEntryWeight = uint64_t(1) << 20;

    void produceVideo(int32_t frame, int32_t format, bool straightAlpha);
    void produceAudio(int32_t frame, uint32_t formatTag);

    Renderers renderers;
    VideoCache videoCache{1, 64};
    AudioCache audioCache{1, 64};
    std::atomic<uint32_t> videoDepth{1};
    std::atomic<uint32_t> audioDepth{1};
};

} // namespace Plugin
