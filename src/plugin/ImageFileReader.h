#pragma once
// The built-in reader "Uncompressed Image File Reader": uncompressed 24- and 32-bit BMP
// and TGA files as one-frame videos, decoded again from the file at every read (the image
// cache keeps the pictures). Any other variant is refused, so the next reader of the
// extension (for bmp the image-library reader) takes the file.
#include <memory>
#include <string>

#include "plugin/ByteSource.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class ImageFileReader : public InputPlugin {
public:
    ImageFileReader();
    // By extension: bmp or tga; the track is not used. File-name variables are expanded.
    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) override;
    // The same opens over any bytes: the image, or none.
    static std::shared_ptr<InputFile> openBmp(const std::shared_ptr<ByteSource>& source);
    static std::shared_ptr<InputFile> openTga(const std::shared_ptr<ByteSource>& source);
    // name: the file, named in what a failed read says.
    static std::shared_ptr<InputFile> openNamedTga(const std::shared_ptr<ByteSource>& source, const std::u16string& name);
};

} // namespace Plugin
