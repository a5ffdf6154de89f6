#pragma once
// An open media file as the readers deliver it: what it holds, and reads of one video
// frame or one second of audio. Readers (built-in and plugins) implement it; the caches
// and the media inputs read through it. Reads may come from several threads at once.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "media/AudioBlockBuffer.h"
#include "media/ImageBuffer.h"

namespace Plugin {

class InputFile {
public:
    static constexpr int32_t kFlagVideo = 1;
    static constexpr int32_t kFlagAudio = 2;
    static constexpr int32_t kFlagMultiTrack = 4;

    struct Info {
        int32_t flags = 0;
        // video
        int32_t frameCount = 0;
        int32_t format = 0; // DXGI number of the frames read
        int32_t width = 0;
        int32_t height = 0;
        int32_t rate = 0;
        int32_t scale = 1;
        int32_t videoTracks = 0;
        // audio
        int64_t sampleCount = 0;
        int32_t formatTag = 0;
        int32_t bitsPerSample = 0;
        int32_t channels = 0;
        int32_t sampleRate = 0;
        int32_t audioTracks = 0;
        std::u16string readerName;
    };

    virtual ~InputFile() = default;

    const Info& getInfo() const { return info; }
    // One frame, or none past the end or when it cannot be decoded.
    virtual std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) = 0;
    // Second `block` of the audio (samples block x rate to (block + 1) x rate - 1, shorter
    // at the end), or none past the end.
    virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) = 0;
    // The frame shown at that time: the rounded frame number, within the file's frames.
    virtual int32_t timeToFrame(double seconds) const
    {
        if (info.rate <= 0 || info.scale <= 0 || info.frameCount <= 0)
            return 0;
        const double frame = std::round(seconds * info.rate / info.scale);
        if (!(frame > 0))
            return 0;
        return frame >= info.frameCount - 1 ? info.frameCount - 1 : int32_t(frame);
    }

protected:
    Info info;
};

} // namespace Plugin
