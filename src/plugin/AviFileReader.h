#pragma once
// The built-in reader "AVI/AVI2 File Reader": RIFF AVI files with an "idx1" index or none,
// and OpenDML (AVI2) files whose super indexes point at standard indexes with 64-bit
// offsets. Uncompressed RGB, YUY2, PA64 and HF64 frames are read directly, other video
// through the stream's decompressor; PCM and float audio directly, other audio through a
// decoder to 16-bit PCM. A file with several audio streams has as many tracks: the track
// asked for chooses the stream that is read, beside the file's video.
#include <memory>
#include <string>

#include "plugin/ByteSource.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class AviFileReader : public InputPlugin {
public:
    AviFileReader();
    // track: the audio stream read (0 the first); none when the file has no such track.
    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) override;
    // The same open over any bytes: the file, or none when they cannot be parsed or hold
    // neither usable video nor usable audio.
    static std::shared_ptr<InputFile> openSource(const std::shared_ptr<ByteSource>& source);
    // name: the file the bytes come from, named in the log; track as for openFile.
    static std::shared_ptr<InputFile> openNamedSource(const std::shared_ptr<ByteSource>& source,
        const std::u16string& name, int32_t track);
};

} // namespace Plugin
