#include "platform/image/ImageFileTypes.h"

namespace Platform {

// A header may claim any size: a hundred bytes that ask for 16384 x 16384 would cost
// gigabytes of memory and half a minute of decoding before the decoder finds nothing behind
// them. No format packs more than kPixelsPerByte pixels into a byte of file (deflate at its
// best on one-bit rows comes near); pictures up to kFreePixels pass whatever their size.
void checkClaimedImageSize(int width, int height, int64_t fileBytes, const std::string& path)
{
    constexpr int64_t kFreePixels = int64_t(1) << 20;
    constexpr int64_t kPixelsPerByte = 8192;
    const int64_t pixels = int64_t(width) * height;
    if (pixels > kFreePixels && (pixels - kFreePixels) / kPixelsPerByte >= fileBytes)
        throw ImageFileError("image size beyond what the file holds: " + std::to_string(width) + " x "
            + std::to_string(height) + " from " + std::to_string(fileBytes) + " bytes (" + path + ")");
}

} // namespace Platform
