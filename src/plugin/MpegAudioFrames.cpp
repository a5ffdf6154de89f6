#include "plugin/MpegAudioFrames.h"

#include <algorithm>
#include <array>

namespace Plugin {

namespace {

struct FrameHeader {
    uint32_t bytes = 0;
    uint32_t samples = 0;
};

// The frame a header at p begins, or bytes 0 when p holds no header of that rate.
FrameHeader readHeader(const uint8_t* p, uint32_t sampleRate)
{
    FrameHeader header;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return header;
    const int version = (p[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = 4 - ((p[1] >> 1) & 3); // 1, 2 or 3; 4 is reserved
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const uint32_t padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return header; // reserved values, or a free bit rate, whose frames give no length
    static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
    const uint32_t rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (rate != sampleRate)
        return header;
    static constexpr std::array<std::array<uint16_t, 15>, 5> kKilobits = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 layers II, III
    }};
    const size_t row = version == 3 ? size_t(layer - 1) : layer == 1 ? 3 : 4;
    const uint32_t bitsPerSecond = uint32_t(kKilobits[row][size_t(bitrateIndex)]) * 1000;
    if (layer == 1) {
        header.samples = 384;
        header.bytes = (12 * bitsPerSecond / rate + padding) * 4;
    } else if (layer == 2 || version == 3) {
        header.samples = 1152;
        header.bytes = 144 * bitsPerSecond / rate + padding;
    } else {
        header.samples = 576;
        header.bytes = 72 * bitsPerSecond / rate + padding;
    }
    return header;
}

} // namespace

bool findMpegAudioFrames(ByteSource& source, uint64_t start, uint64_t size, uint32_t sampleRate,
    MpegAudioFrames& found)
{
    found = {};
    const uint64_t end = start + std::min(size, source.size() > start ? source.size() - start : 0);
    // The bytes are read in pieces; a header is read whole, from the piece or across its end.
    constexpr size_t kPiece = 1 << 20;
    std::vector<uint8_t> piece;
    uint64_t pieceAt = 0;
    auto bytesAt = [&](uint64_t at) -> const uint8_t* {
        if (piece.empty() || at < pieceAt || at + 4 > pieceAt + piece.size()) {
            piece.resize(size_t(std::min<uint64_t>(kPiece, end - at)));
            source.read(at, piece.data(), piece.size());
            pieceAt = at;
        }
        return piece.data() + (at - pieceAt);
    };
    uint64_t before = 0;
    for (uint64_t at = start; at + 4 <= end;) {
        const FrameHeader header = readHeader(bytesAt(at), sampleRate);
        if (header.bytes == 0 || at + header.bytes > end) {
            ++at;
            continue;
        }
        if (found.samplesPerFrame != 0 && header.samples != found.samplesPerFrame)
            return false;
        found.samplesPerFrame = header.samples;
        found.frames.push_back({before, at, header.bytes});
        before += header.bytes;
        at += header.bytes;
    }
    return !found.frames.empty();
}

} // namespace Plugin
