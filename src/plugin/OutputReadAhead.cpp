#include "plugin/OutputReadAhead.h"

#include <algorithm>

#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Plugin {
namespace {

// A frame asked for again after its entry went: produce it and wait for it.
template <class Cache, class Produce>
auto fetch(Cache& cache, int32_t frame, const Produce& produce)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        produce(frame);
        if (auto found = cache.get(frame, nullptr))
            return found;
        if (!cache.contains(frame))
            break;
    }
    return cache.find(frame);
}

} // namespace

OutputReadAhead::OutputReadAhead() = default;

OutputReadAhead::~OutputReadAhead() { stop(); }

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
    videoCache.produce(frame, [frame, format, straightAlpha](const VideoCache::DeliveryPtr& delivery) {
        auto* render = Render::RenderService::get();
        if (!render)
            return; // nothing can render: the frame ends empty
        render->videoWorker().requestTask(Render::kOneOffTask, frame,
            [delivery, format, straightAlpha](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                try {
                    delivery->deliver(target.getImageBuffer(format, straightAlpha), kEntryWeight);
                } catch (const std::exception&) {
                    // A frame that cannot be read back reaches the writer as none.
                }
            });
    });
}

void OutputReadAhead::produceAudio(int32_t frame, uint32_t formatTag)
{
    audioCache.produce(frame, [frame, formatTag](const AudioCache::DeliveryPtr& delivery) {
        auto* render = Render::RenderService::get();
        if (!render)
            return;
        render->audioWorker().requestTask(Render::kOneOffTask, frame,
            [delivery, formatTag](int32_t, Media::AudioBuffer& buffer) {
                try {
                    auto raw = std::make_shared<Media::RawAudioBuffer>();
                    raw->formatTag = formatTag;
                    raw->channels = 2;
                    raw->bitsPerSample = formatTag == Media::RawAudioBuffer::kFormatFloat ? 32 : 16;
                    raw->blockAlign = raw->bitsPerSample / 8 * 2;
                    if (buffer.getChannels() > 0)
                        buffer.convertTo(*raw);
                    else
                        raw->samples = 0;
                    delivery->deliver(raw, kEntryWeight);
                } catch (const std::exception&) {
                }
            });
    });
}

std::shared_ptr<Media::ImageBuffer> OutputReadAhead::video(int32_t frame, int32_t lastFrame, int32_t format,
    bool straightAlpha)
{
    const int32_t ahead = std::min<int64_t>(int64_t(frame) + videoDepth.load() / 2, lastFrame);
    for (int32_t k = frame; k <= ahead; ++k)
        produceVideo(k, format, straightAlpha);
    return fetch(videoCache, frame, [&](int32_t k) { produceVideo(k, format, straightAlpha); });
}

std::shared_ptr<Media::RawAudioBuffer> OutputReadAhead::audio(int32_t frame, int32_t lastFrame, uint32_t formatTag)
{
    const int32_t ahead = std::min<int64_t>(int64_t(frame) + audioDepth.load() / 2, lastFrame);
    for (int32_t k = frame; k <= ahead; ++k)
        produceAudio(k, formatTag);
    return fetch(audioCache, frame, [&](int32_t k) { produceAudio(k, formatTag); });
}

} // namespace Plugin
