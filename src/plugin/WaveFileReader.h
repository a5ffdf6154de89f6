#pragma once
// The built-in reader "Wave File Reader": RIFF WAVE files as audio-only files. PCM of 16
// and 24 bits and 32-bit float are read directly (WAVE_FORMAT_EXTENSIBLE with such a
// sub-format too), other formats through a decoder to 16-bit PCM; 8-bit and 32-bit
// integer PCM are not read.
#include <memory>
#include <string>

#include "plugin/ByteSource.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class WaveFileReader : public InputPlugin {
public:
    WaveFileReader();
    // The track is not used.
    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) override;
    // The same open over any bytes: the file, or none.
    static std::shared_ptr<InputFile> openSource(const std::shared_ptr<ByteSource>& source);
};

} // namespace Plugin
