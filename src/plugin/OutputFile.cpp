/*
 * Works out which frames and audio samples one export covers and serves them to the writer. The
 * constructor turns the scene's range into a start frame and a count, with the matching audio
 * positions; getVideoFrame and getAudioFrame then pass clamped frame numbers on to the source.
 * readAudioSamples cuts a run of samples out of the per-frame sound, and firstSampleOf decides
 * where each frame's sound begins.
 */
#include "plugin/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/File.h"

namespace Plugin {
namespace {

int64_t roundHalfAway(double value) { return int64_t(std::llround(value)); }

uint32_t bytesPerSample(uint32_t formatTag) { return formatTag == Media::RawAudioBuffer::kFormatFloat ? 4 : 2; }

void shapeBuffer(Media::RawAudioBuffer& buffer, uint32_t formatTag, size_t samples)
{
    buffer.formatTag = formatTag == Media::RawAudioBuffer::kFormatFloat ? formatTag : Media::RawAudioBuffer::kFormatPcm;
    buffer.channels = 2;
    buffer.bitsPerSample = bytesPerSample(buffer.formatTag) * 8;
    buffer.blockAlign = buffer.channels * buffer.bitsPerSample / 8;
    buffer.samples = uint32_t(samples);
    buffer.data.allocMemory(samples * buffer.blockAlign, 64);
}

} // namespace

OutputFile::SceneInfo OutputFile::SceneInfo::of(const Edit::Scene& scene)
{
    SceneInfo info;
    info.width = scene.width;
    info.height = scene.height;
    info.rate = scene.videoRate;
    info.scale = scene.videoScale;
    info.audioRate = scene.audioRate;
    info.lastFrame = std::max(scene.lastFrame, 0);
    info.cursorFrame = scene.cursorFrame;
    info.rangeStart = scene.rangeStart;
    info.rangeEnd = scene.rangeEnd;
    return info;
}

std::optional<OutputFile::SceneInfo> OutputFile::SceneInfo::current()
{
    auto* edit = Edit::EditService::get();
    if (!edit || !edit->getCurrentScene())
        return std::nullopt;
    return of(*edit->getCurrentScene());
}

void OutputFile::checkTargets() const { System::File::checkWriteTarget(path); }

// The reset empties caches that a running job may share, so no second job should be made while one
// runs. It also brings the source's depths to 1, where videoDepth and audioDepth start.
OutputFile::OutputFile(const SceneInfo& sceneInfo, std::u16string outputPath, bool notifyAtEnd,
    OutputFrameSource& frameSource)
    : path(std::move(outputPath)), notify(notifyAtEnd), scene(sceneInfo), source(frameSource)
{
    source.reset();
    scene.lastFrame = std::max(scene.lastFrame, 0);
    startFrame = 0;
    frameCount = scene.lastFrame + 1;
    // Both ends must be set for a selection. With last frame 99, the range 10 to 19 gives start 10
    // and count 10; 150 to 200 is clamped to frame 99 alone, and a reversed 20 to 10 gives -9,
    // raised to 0.
    if (scene.rangeStart >= 0 && scene.rangeEnd >= 0) {
        selection = true;
        startFrame = std::clamp(scene.rangeStart, 0, scene.lastFrame);
        const int32_t end = std::clamp(scene.rangeEnd, 0, scene.lastFrame);
        frameCount = std::max(end - startFrame + 1, 0);
    }
    if (scene.rate > 0) {
        const double perFrame = double(scene.audioRate) * scene.scale / scene.rate;
        audioStart = roundHalfAway(perFrame * startFrame);
        audioCount = roundHalfAway(perFrame * frameCount);
    }
}

// Computed from frame 0 every time, so rounding errors don't add up. At 44100 Hz and 30000/1001 a
// frame lasts 1471.47 samples: frame 1 begins at 1471 and frame 2 at 2943, so frame 0 has 1471
// samples and frame 1 has 1472.
int64_t OutputFile::firstSampleOf(int64_t frame) const
{
    if (scene.rate <= 0)
        return 0;
    return roundHalfAway(double(scene.audioRate) * double(frame) * scene.scale / scene.rate);
}

std::shared_ptr<Media::ImageBuffer> OutputFile::getVideoFrame(int32_t frame, int32_t format, int32_t variant)
{
    frame = std::clamp(frame, 0, scene.lastFrame);
    return source.video(frame, scene.lastFrame, format, variant != 0);
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::getAudioFrame(int32_t frame, uint32_t formatTag)
{
    frame = std::clamp(frame, 0, scene.lastFrame);
    return source.audio(frame, scene.lastFrame, formatTag);
}

std::shared_ptr<Media::RawAudioBuffer> OutputFile::makeSilence(int32_t frame, uint32_t formatTag) const
{
    auto buffer = std::make_shared<Media::RawAudioBuffer>();
    // The difference of two rounded starts, not a rounded length, so silent frames join without
    // gap or overlap.
    const int64_t samples = std::max<int64_t>(firstSampleOf(int64_t(frame) + 1) - firstSampleOf(frame), 0);
    shapeBuffer(*buffer, formatTag, size_t(samples));
    if (buffer->data.size())
        std::memset(buffer->data.data(), 0, buffer->data.size());
    return buffer;
}

void OutputFile::readAudioSamples(int64_t start, int64_t count, uint32_t formatTag, Media::RawAudioBuffer& buffer)
{
    count = std::max<int64_t>(count, 0);
    shapeBuffer(buffer, formatTag, size_t(count));
    const uint32_t align = buffer.blockAlign;
    if (scene.rate <= 0 || scene.audioRate <= 0 || scene.scale <= 0) {
        buffer.samples = 0;
        buffer.data.setSize(0);
        return;
    }
    // Rounds down, so the loop begins at the wanted frame or one before it. At 44100 Hz and
    // 30000/1001, sample 1471 gives frame 0, whose 1471 samples are all skipped; available is 0
    // and the loop goes on to frame 1.
    int64_t frame = start * scene.rate / (int64_t(scene.scale) * scene.audioRate);
    int64_t copied = 0;
    while (copied < count) {
        if (frame > scene.lastFrame || frame < 0)
            break;
        auto audio = getAudioFrame(int32_t(frame), buffer.formatTag);
        // Sound of another layout is replaced too, since the copy below counts in blocks of align
        // bytes.
        if (!audio || audio->formatTag != buffer.formatTag || audio->blockAlign != align)
            audio = makeSilence(int32_t(frame), buffer.formatTag);
        const int64_t first = firstSampleOf(frame);
        const int64_t wanted = start + copied;
        const int64_t skip = std::max<int64_t>(wanted - first, 0);
        const int64_t available = int64_t(audio->samples) - skip;
        if (available > 0) {
            const int64_t take = std::min(available, count - copied);
            std::memcpy(buffer.data.data() + size_t(copied) * align, audio->data.data() + size_t(skip) * align,
                size_t(take) * align);
            copied += take;
        }
        ++frame;
    }
    buffer.samples = uint32_t(copied);
    buffer.data.setSize(size_t(copied) * align);
}

uint32_t OutputFile::clampDepth(uint32_t depth) { return std::clamp(depth, kMinDepth, kMaxDepth); }

void OutputFile::setVideoPrefetchDepth(uint32_t depth)
{
    videoDepth = clampDepth(depth);
    source.setVideoDepth(videoDepth);
}

void OutputFile::setAudioPrefetchDepth(uint32_t depth)
{
    audioDepth = clampDepth(depth);
    source.setAudioDepth(audioDepth);
}

} // namespace Plugin
