#pragma once
// Image files in and out through Qt's image readers and writers (PNG, JPEG, BMP, GIF,
// WebP, TIFF and the other installed formats). Sizes are checked from the file's header
// before any pixel memory is allocated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageFileTypes.h"

namespace Platform {

class ImageFile {
public:
    // Throws ImageFileError for a file that cannot be opened, is not an image, is larger
    // than kImageMaxSide on a side, or is corrupt.
    static DecodedImage read(const std::string& path);
    // The same, with the rows copied straight into memory the caller provides once the
    // decoded size is known. The decoder may write into them; when it turns out to give
    // another size the target is called once more.
    static void read(const std::string& path, const ImageRowTarget& target);
    // The size of frame 0 from the header; throws as read does.
    static void probe(const std::string& path, int& width, int& height);
    // Writes one frame; the file appears whole or not at all. quality: JPEG quality in
    // percent, -1 for the writer's default.
    static void write(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
        PixelLayout layout, ImageContainer container, int quality = -1);
    // The bytes write would put in the file, for a caller that writes them itself (several
    // pictures are encoded at once and their files appear in order). Throws as write does;
    // the name only goes into the error texts.
    static std::string encode(const std::string& name, const uint8_t* pixels, int width, int height, int stride,
        PixelLayout layout, ImageContainer container, int quality = -1);
};

} // namespace Platform
