#pragma once
// The colour arithmetic the colour filters share with their shaders: full-range YUV of
// straight colour with the analogue weights, and back.
#include <array>

namespace Effect::ColorMath {

struct Yuv {
    float y, u, v;
};

inline Yuv toYuv(const std::array<float, 4>& c)
{
    return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
        0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

inline std::array<float, 3> fromYuv(const Yuv& c)
{
    return {c.y + 1.402f * c.v, c.y - 0.344f * c.u - 0.714f * c.v, c.y + 1.772f * c.u};
}

} // namespace Effect::ColorMath
