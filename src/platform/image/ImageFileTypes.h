#pragma once
// What the picture files' readers and writers share: their error, the decoded picture, the
// containers and pixel layouts a writer takes, the bounds every reader checks a header
// against, and the rows a reader decodes into. The general reader and writer (ImageFile)
// and the PNG ones beneath it (PngFileRead, PngFileWrite) all build on this.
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

// The largest side read or written.
inline constexpr int kImageMaxSide = 16384;
// Every picture written says 72 dots per inch, as 72 / 0.0254 rounded: the resolution
// other programs print and place the pictures at.
inline constexpr int kImageDotsPerMetre = 2835;

// Where a reader puts the decoded rows once it knows the size: target(width, height, pitch)
// returns the first row and sets the distance between rows (at least width x 4 bytes).
using ImageRowTarget = std::function<uint8_t*(int width, int height, size_t& pitch)>;

// Throws ImageFileError when a header's size could not have come from a file of that many
// bytes: checked before any pixel memory is allocated.
void checkClaimedImageSize(int width, int height, int64_t fileBytes, const std::string& path);

} // namespace Platform
