#include "plugin/OutputReadAhead.h"

#include <algorithm>
#include <mutex>

#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Plugin {

OutputReadAhead::OutputReadAhead(Renderers given) : renderers(std::move(given)) {}

OutputReadAhead::~OutputReadAhead() { stop(); }

OutputReadAhead::Renderers OutputReadAhead::renderServiceRenderers()
{
    // A frame that draws what the frame before it drew (a still title, a picture held) comes
    // as the same drawing: the frame read back and converted for it then serves again. The
    // writers only read the frames they are handed (a plugin gets a copy of its own), so
    // one frame may be handed out several times.
    struct Kept {
        std::mutex mutex;
        uint64_t drawing = 0;
        int32_t format = 0;
        bool straightAlpha = false;
        std::shared_ptr<Media::ImageBuffer> image;
    };
    auto kept = std::make_shared<Kept>();
    Renderers renderers;
    renderers.forget = [kept] {
        std::lock_guard lock(kept->mutex);
        kept->drawing = 0;
        kept->image.reset();
    };
    renderers.video = [kept](int32_t frame, int32_t format, bool straightAlpha, VideoDeliver deliver) {
        auto* render = Render::RenderService::get();
        if (!render)
            return; // nothing can render: the frame ends empty
        render->videoWorker().requestTask(Render::kOneOffTask, frame,
            [kept, deliver = std::move(deliver), format, straightAlpha](int32_t, Media::RenderBuffer& target,
                Anchor::AnchorList&) {
                const uint64_t drawing = Render::RenderVideoWorker::deliveredDrawing();
                std::shared_ptr<Media::ImageBuffer> image;
                {
                    std::lock_guard lock(kept->mutex);
                    if (drawing != 0 && drawing == kept->drawing && format == kept->format
                        && straightAlpha == kept->straightAlpha)
                        image = kept->image;
                }
                if (!image) {
                    try {
                        image = target.getImageBuffer(format, straightAlpha);
                    } catch (const std::exception&) {
                        // A frame that cannot be read back reaches the writer as none.
                    }
                    std::lock_guard lock(kept->mutex);
                    kept->drawing = image ? drawing : 0;
                    kept->format = format;
                    kept->straightAlpha = straightAlpha;
                    kept->image = image;
                }
                deliver(std::move(image));
            },
            // The read-back and conversion run while the next frame renders.
            Render::RenderVideoWorker::Delivery::kHandedOver);
    };
    renderers.audio = [](int32_t frame, uint32_t formatTag, AudioDeliver deliver) {
        auto* render = Render::RenderService::get();
        if (!render)
            return;
        render->audioWorker().requestTask(Render::kOneOffTask, frame,
            [deliver = std::move(deliver), formatTag](int32_t, Media::AudioBuffer& buffer) {
                std::shared_ptr<Media::RawAudioBuffer> raw;
                try {
                    raw = std::make_shared<Media::RawAudioBuffer>();
                    raw->formatTag = formatTag;
                    raw->channels = 2;
                    raw->bitsPerSample = formatTag == Media::RawAudioBuffer::kFormatFloat ? 32 : 16;
                    raw->blockAlign = raw->bitsPerSample / 8 * 2;
                    if (buffer.getChannels() > 0)
                        buffer.convertTo(*raw);
                    else
                        raw.reset(); // the walk left no sound buffer: not rendered
                } catch (const std::exception&) {
                    raw.reset();
                }
                deliver(std::move(raw));
            });
    };
    return renderers;
}

void OutputReadAhead::reset()
{
    clear();
    setVideoDepth(1);
    setAudioDepth(1);
}

void OutputReadAhead::clear()
{
    videoCache.clear();
    audioCache.clear();
    if (renderers.forget)
        renderers.forget();
}

void OutputReadAhead::stop()
{
    videoCache.stop();
    audioCache.stop();
}

void OutputReadAhead::setVideoDepth(uint32_t depth)
{
    depth = OutputFile::clampDepth(depth);
    videoDepth = depth;
    videoCache.setMaxSize(depth);
}

void OutputReadAhead::setAudioDepth(uint32_t depth)
{
    depth = OutputFile::clampDepth(depth);
    audioDepth = depth;
    audioCache.setMaxSize(depth);
}

void OutputReadAhead::produceVideo(int32_t frame, int32_t format, bool straightAlpha)
{
    videoCache.produce(frame, [this, frame, format, straightAlpha](const VideoCache::DeliveryPtr& delivery) {
        if (renderers.video)
            renderers.video(frame, format, straightAlpha,
                [delivery](std::shared_ptr<Media::ImageBuffer> image) { delivery->deliver(std::move(image), kEntryWeight); });
    });
}

void OutputReadAhead::produceAudio(int32_t frame, uint32_t formatTag)
{
    audioCache.produce(frame, [this, frame, formatTag](const AudioCache::DeliveryPtr& delivery) {
        if (renderers.audio)
            renderers.audio(frame, formatTag,
                [delivery](std::shared_ptr<Media::RawAudioBuffer> raw) { delivery->deliver(std::move(raw), kEntryWeight); });
    });
}

std::shared_ptr<Media::ImageBuffer> OutputReadAhead::video(int32_t frame, int32_t lastFrame, int32_t format,
    bool straightAlpha)
{
    // Frame f is taken before the frames ahead are asked for: rendered faster than the writer
    // takes them, they would otherwise push it out of the cache before it was taken. The
    // frames ahead of it were asked for with the frame before, so they render meanwhile.
    produceVideo(frame, format, straightAlpha);
    auto image = videoCache.get(frame, nullptr);
    const int32_t ahead = std::min<int64_t>(int64_t(frame) + videoDepth.load() / 2, lastFrame);
    for (int32_t k = frame + 1; k <= ahead; ++k)
        produceVideo(k, format, straightAlpha);
    return image;
}

std::shared_ptr<Media::RawAudioBuffer> OutputReadAhead::audio(int32_t frame, int32_t lastFrame, uint32_t formatTag)
{
    produceAudio(frame, formatTag);
    auto audio = audioCache.get(frame, nullptr);
    const int32_t ahead = std::min<int64_t>(int64_t(frame) + audioDepth.load() / 2, lastFrame);
    for (int32_t k = frame + 1; k <= ahead; ++k)
        produceAudio(k, formatTag);
    return audio;
}

} // namespace Plugin
