/*
 * Reduces each block of audio to byte pairs of its lowest and highest level, both channels merged;
 * allocate must make room before setBlock can fill a block.
 */
#include "media/WaveformBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/AudioBuffer.h"

namespace Media {
namespace {

uint8_t toLevelByte(float v)
{
    // Clamped in float first, so huge values and NaN cannot overflow the conversion.
    float scaled = (v + 1.0f) * 128.0f;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(scaled > 0.0f))
        return 0;
    return uint8_t(std::min(scaled, 255.0f)); // truncation toward zero
}

} // namespace

void WaveformBuffer::allocate(uint32_t blocks)
{
    data.allocMemory(size_t(blocks) * kBytesPerBlock);
    if (blocks > 0)
        std::memset(data.data(), 128, data.size());
    pairs = blocks * kPairsPerBlock;
}

void WaveformBuffer::setBlock(const AudioBuffer* audio, int32_t block)
{
    // Compared in 64 bits so a large index cannot wrap. With 2 blocks (256 pairs), block 1 passes
    // and block 2 is refused.
    if (block < 0 || pairs < (uint64_t(block) + 1) * kPairsPerBlock)
        return;
    uint8_t* out = data.data() + size_t(block) * kBytesPerBlock;
    if (!audio) {
        std::memset(out, 0, kBytesPerBlock);
        return;
    }
    const int64_t n = audio->getSamples();
    const float* channels[2] = {audio->getChannel(0), audio->getChannel(1)};
    for (int64_t s = 1; s <= int64_t(kPairsPerBlock); ++s) {
        // Neighbouring slices share their bound, so no sample is skipped: 1000 samples give 0..7,
        // then 7..15. Under 128 samples some slices are empty and stay at 128.
        const int64_t from = n * (s - 1) / kPairsPerBlock;
        const int64_t to = n * s / kPairsPerBlock;
        // Starting at 0 keeps the drawn band touching the centre line.
        float low = 0.0f, high = 0.0f;
        for (const float* channel : channels)
            for (int64_t i = from; i < to; ++i) {
                low = std::min(low, channel[i]);
                high = std::max(high, channel[i]);
            }
        out[2 * (s - 1)] = toLevelByte(low);
        out[2 * (s - 1) + 1] = toLevelByte(high);
    }
}

} // namespace Media
