#pragma once
// An open media file as the readers deliver it: what it holds, and reads of one video
// frame or one second of audio. Readers (built-in and plugins) implement it; the caches
// and the media inputs read through it. Reads may come from several threads at once; a
// reader guards its own state (the built-in ones under the process-wide read buffers).
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "media/AudioBlockBuffer.h"
#include "media/ImageBuffer.h"
#include "system/Exception.h"
#include "system/FrameNumber.h"

namespace Plugin {

class InputPlugin;

class InputFile {
public:
    static constexpr int32_t kFlagVideo = 1;
    static constexpr int32_t kFlagAudio = 2;
    static constexpr int32_t kFlagMultiTrack = 4;
    static constexpr int32_t kFlagOwnTimeToFrame = 8;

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
        // audio, as the file delivers it after any decoding
        int64_t sampleCount = 0;
        int32_t formatTag = 0; // 1 integer PCM, 3 IEEE float
        int32_t bitsPerSample = 0;
        int32_t channels = 0;
        int32_t sampleRate = 0;
        int32_t audioTracks = 0;
        std::u16string readerName;
    };

    virtual ~InputFile() = default;

    const Info& getInfo() const { return info; }
    // The reader that opened the file (set by the input service), or null.
    const InputPlugin* getPlugin() const { return plugin; }
    void setPlugin(const InputPlugin* reader) { plugin = reader; }

    // One frame in the file's pixel format and size.
    virtual std::shared_ptr<Media::ImageBuffer> readVideo(int32_t)
    {
        throw System::Exception::make("Plugin::InputFile::readVideo", "not implement.");
    }
    // One second of audio (sample-rate sample frames) from second `block` on; what the
    // file lacks at its end is silent.
    virtual std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t)
    {
        throw System::Exception::make("Plugin::InputFile::readAudio", "not implement.");
    }
    // The frame shown at that time: the rounded frame number, within the file's frames.
    virtual int32_t timeToFrame(double seconds) const
    {
        if (info.rate <= 0 || info.scale <= 0 || info.frameCount <= 0)
            return 0;
        const double frame = System::nearestFrame(seconds * info.rate / info.scale);
        if (!(frame > 0))
            return 0;
        return frame >= info.frameCount - 1 ? info.frameCount - 1 : int32_t(frame);
    }

protected:
    Info info;

private:
    const InputPlugin* plugin = nullptr;
};

} // namespace Plugin
