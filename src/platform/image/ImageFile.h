#pragma once
// Image files in and out through Qt's image readers and writers (PNG, JPEG, BMP, GIF,
// WebP, TIFF and the other installed formats). Sizes are checked from the file's header
// before any pixel memory is allocated.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {

// A file that cannot be read or written; what() says why.
class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Frame 0 of a file as 8-bit straight-alpha RGBA, rows of width x 4 bytes.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// PngQuick: PNG compressed for speed (PngFileWrite.h), for the many files of a numbered export.
enum class ImageContainer { Png, Jpeg, Bmp, PngQuick };

// How the pixels handed to the writer lie in memory (8 bits a channel).
enum class PixelLayout {
    Rgba,   // R, G, B, A, straight alpha
    Bgra,   // B, G, R, A, straight alpha
    Bgrx,   // B, G, R, unused
};

class ImageFile {
public:
    // The largest side read or written.
    static constexpr int kMaxSide = 16384;
    // Every picture written says 72 dots per inch, as 72 / 0.0254 rounded: the resolution
    // other programs print and place the pictures at.
    static constexpr int kDotsPerMetre = 2835;

    // Throws ImageFileError for a file that cannot be opened, is not an image, is larger
    // than kMaxSide on a side, or is corrupt.
    static DecodedImage read(const std::string& path);
    // The same, with the rows copied straight into memory the caller provides once the
    // decoded size is known: target(width, height, pitch) returns the first row and sets
    // the distance between rows (at least width x 4 bytes). The decoder may write into
    // them; when it turns out to give another size it is called once more.
    using RowTarget = std::function<uint8_t*(int width, int height, size_t& pitch)>;
    static void read(const std::string& path, const RowTarget& target);
    // Throws ImageFileError when a header's size could not have come from a file of that
    // many bytes: checked before any pixel memory is allocated.
    static void checkClaimedSize(int width, int height, int64_t fileBytes, const std::string& path);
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
