#pragma once
// The program's one 64-bit pseudo-random scheme: a step from one state to the next, the
// same on every run. The noise images, the noise filter and the scripts' random numbers all
// draw from it.
#include <cstdint>

namespace System::MixingStep {

constexpr uint64_t kK1 = 0x137BD137BD137BD1ull;
constexpr uint64_t kK2 = 0x37BD137BD137BD13ull;
constexpr uint64_t kK3 = 0x7BD137BD137BD137ull;
constexpr uint64_t kK4 = 0xBD137BD137BD137Bull;

// The next state; everything wraps around in 64 bits and the shifts are logical.
constexpr uint64_t next(uint64_t a)
{
    uint64_t b = a * 97555u - (a / 135829u) * 135829u;
    b = (b << 17) ^ b ^ kK1;
    const uint64_t c = (b >> 19) ^ b ^ kK2;
    const uint64_t d = (c << 41) ^ c ^ kK3;
    return (d >> 47) ^ d ^ kK4;
}

// The state for a seed and a frame (both widened with their sign): four rounds that stir
// both in, then one step.
constexpr uint64_t seeded(int64_t seed, int64_t frame)
{
    const uint64_t s = static_cast<uint64_t>(seed);
    const uint64_t f = static_cast<uint64_t>(frame);
    uint64_t x = s * 135829u + f * 97553u;
    x = ((x << 17) ^ x ^ kK1) + s;
    x = ((x >> 19) ^ x ^ kK2) + f;
    x = ((x << 41) ^ x ^ kK3) + s;
    x = ((x >> 47) ^ x ^ kK4) + f;
    return next(x);
}

// A state as a number in 0 ... 1: the remainder by 2^32 + 1 in single precision, x 2^-32.
inline float unit(uint64_t state)
{
    return static_cast<float>(state % 4294967297ull) * (1.0f / 4294967296.0f);
}

} // namespace System::MixingStep
