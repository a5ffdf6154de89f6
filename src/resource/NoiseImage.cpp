/*
 * Computes two square tables of floats on the CPU and copies them into image buffers. Each table
 * restarts the generator from the same seed, so neither depends on whether or when the other was
 * made. The create methods only chain a table to the upload.
 */
#include "resource/NoiseImage.h"

#include <algorithm>
#include <utility>

#include "system/MixingStep.h"

namespace Resource {
namespace {

constexpr uint64_t kSeed = 0xE6664C4F32C445C6ull;

// One step of the program's generator.
constexpr uint64_t step(uint64_t s)
{
    return System::MixingStep::next(s);
}

} // namespace

std::vector<float> NoiseImage::shuffledRamp()
{
    std::vector<float> v(kCount);
    for (int i = 0; i < kCount; ++i)
        v[i] = (static_cast<float>(i) + 0.5f) / 65536.0f;
    uint64_t s = kSeed;
    for (int i = 0; i < kCount; ++i)
        for (int k = 0; k < 4; ++k) {
            s = step(s);
            // Swapping only moves values, so the ramp stays complete. The mask yields 0 to 65535,
            // exactly the indices of v; another kCount would need another mask.
            std::swap(v[i], v[s & 0xFFFF]);
        }
    return v;
}

std::vector<float> NoiseImage::smoothedNoise()
{
    std::vector<float> n(kCount);
    uint64_t s = kSeed;
    for (int i = 0; i < kCount; ++i) {
        s = step(s);
        // The remainder runs from 0 to 2^32 inclusive, so the product covers 0 to 1 with both ends
        // possible.
        n[i] = static_cast<float>(static_cast<double>(s % 4294967297ull) * (1.0 / 4294967296.0));
    }
    // 1 2 1 / 2 4 2 / 1 2 1, undivided, wrapping at the edges: the scale goes with the
    // normalisation below.
    static constexpr float kKernel[3] = {1.0f, 2.0f, 1.0f};
    std::vector<float> b(kCount);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Adding kSide keeps the remainder from going negative: x = 0 with dx = -1
                    // reads column 255.
                    const int sx = (x + dx + kSide) % kSide, sy = (y + dy + kSide) % kSide;
                    sum += kKernel[dx + 1] * kKernel[dy + 1] * n[sy * kSide + sx];
                }
            b[y * kSide + x] = sum;
        }
    const auto [low, high] = std::minmax_element(b.begin(), b.end());
    // low and high point into b, which the loop below overwrites, so their values are copied out
    // first.
    const float min = *low, range = *high - *low;
    for (float& value : b)
        value = range > 0.0f ? (value - min) / range - 0.5f : 0.0f;
    return b;
}

Media::ResourceBufferPtr NoiseImage::upload(const std::vector<float>& values)
{
    auto image = std::make_unique<Media::ResourceBuffer>(0, 0);
    image->assignPixels(kFormat, kSide, kSide, values.data(), kSide * sizeof(float));
    return image;
}

Media::ResourceBufferPtr NoiseImage::createShuffledRamp() { return upload(shuffledRamp()); }

Media::ResourceBufferPtr NoiseImage::createSmoothedNoise() { return upload(smoothedNoise()); }

} // namespace Resource
