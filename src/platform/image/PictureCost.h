#pragma once
// What decoding a picture file will cost, judged before a pixel is allocated. A header
// may claim any size, and padding (a comment, bytes after the picture, a short run-length
// stream) makes a small file look large enough for it; so the cost is judged from the data
// that really codes the picture: a PNG's compressed rows, a JPEG's coded scans, a BMP's
// pixel rows or runs. The decoders fill a picture their data does not cover, so every
// picture that passes costs no more than its data can justify.
#include <cstdint>
#include <string>

namespace Platform {

class PictureCost {
public:
    // The most pixels a picture may have: 16384 x 8192, 512 MiB as 8-bit RGBA, which the
    // image cache keeps at its default size. A larger picture would be decoded again at
    // every frame that shows it, for many seconds each time.
    static constexpr int64_t kMaxPixels = int64_t(16384) * 8192;
    // A progressive JPEG decodes every block of a component once per scan that covers it:
    // at most this many block visits, eight passes over three components at the largest
    // size (a common encoder's ten scans of a colour picture make fourteen component
    // passes, most of them over a quarter of the blocks).
    static constexpr int64_t kMaxScanBlocks = kMaxPixels / 64 * 3 * 8;
    // Encoders write about ten scans; thousands of tiny ones keep a decoder busy for minutes.
    static constexpr int64_t kMaxJpegScans = 256;
    // Pictures up to this many pixels cost little whatever their file holds.
    static constexpr int64_t kFreePixels = int64_t(1) << 20;

    // Throws ImageFileError (naming the file) when the picture of width x height, whose
    // header the file at path gave, is larger than kMaxPixels, or is more than the file's
    // picture data can code, or takes more work to decode than kMaxScanBlocks.
    static void check(const std::string& path, int width, int height);
};

} // namespace Platform
