#pragma once
// The two 256 x 256 single-channel float images the noise and raster filters read: a ramp
// whose 65536 values (i + 0.5) / 65536 are shuffled so that each occurs exactly once, and
// a smoothed noise spanning -0.5 to 0.5. Both come from one fixed generator state, so they
// are the same on every run.
#include <cstdint>
#include <vector>

#include "media/ResourceBuffer.h"

namespace Resource {

class NoiseImage {
public:
    static constexpr int kSide = 256;
    static constexpr int kCount = kSide * kSide;
    // The single-channel 32-bit float format of both images.
    static constexpr int kFormat = 41;

    // The values, row by row.
    static std::vector<float> shuffledRamp();
    static std::vector<float> smoothedNoise();

    // The same as GPU images.
    static Media::ResourceBufferPtr createShuffledRamp();
    static Media::ResourceBufferPtr createSmoothedNoise();

private:
    static Media::ResourceBufferPtr upload(const std::vector<float>& values);
};

} // namespace Resource
