#pragma once
// IEEE 754 binary16, the channel type of the working pixel format. Conversions round to
// nearest even, keep infinities and NaN, and produce subnormals exactly as a GPU stores
// them, so CPU reference images match what a render target holds.
#include <bit>
#include <cstdint>

namespace Media::HalfFloat {

inline uint16_t fromFloat(float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = bits & 0x80000000u;
    bits ^= sign;
    uint16_t half;
    if (bits >= 0x47800000u) {
        // 65536 and above (rounding below that is handled by the normal path) and NaN.
        half = bits > 0x7f800000u ? 0x7e00 : 0x7c00;
    } else if (bits < 0x38800000u) {
        // Below the smallest normal half: adding 0.5 puts the ten subnormal mantissa bits
        // at the bottom of the float, rounded by the FPU.
        const float aligned = std::bit_cast<float>(bits) + 0.5f;
        half = static_cast<uint16_t>(std::bit_cast<uint32_t>(aligned) - 0x3f000000u);
    } else {
        const uint32_t odd = (bits >> 13) & 1u;
        bits += (uint32_t(15 - 127) << 23) + 0xfffu + odd;
        half = static_cast<uint16_t>(bits >> 13);
    }
    return static_cast<uint16_t>((sign >> 16) | half);
}

inline float toFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        const float magnitude = float(mantissa) * (1.0f / 16777216.0f);
        return sign ? -magnitude : magnitude;
    }
    const uint32_t bits = exponent == 31 ? sign | 0x7f800000u | (mantissa << 13)
                                         : sign | ((exponent + 112u) << 23) | (mantissa << 13);
    return std::bit_cast<float>(bits);
}

// The value a float takes once stored in a half-float channel.
inline float round(float value) { return toFloat(fromFloat(value)); }

} // namespace Media::HalfFloat
