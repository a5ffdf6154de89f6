#include "platform/image/PixelRows.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Platform::PixelRows {

namespace {

// Four bytes are read or written per pixel and the extra byte replaced or overwritten by
// the next pixel; the last pixel goes alone.
void widenPlain(uint8_t* target, const uint8_t* source, int32_t count, uint8_t fourth)
{
    const uint32_t high = std::endian::native == std::endian::little ? uint32_t(fourth) << 24 : fourth;
    const uint32_t keep = std::endian::native == std::endian::little ? 0x00ffffffu : 0xffffff00u;
    int32_t x = 0;
    for (; x + 1 < count; ++x, target += 4, source += 3) {
        uint32_t pixel;
        std::memcpy(&pixel, source, 4);
        pixel = (pixel & keep) | high;
        std::memcpy(target, &pixel, 4);
    }
    if (x < count) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
        target[3] = fourth;
    }
}

void narrowPlain(uint8_t* target, const uint8_t* source, int32_t count)
{
    int32_t x = 0;
    for (; x + 1 < count; ++x, target += 3, source += 4)
        std::memcpy(target, source, 4);
    if (x < count) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
}

#if defined(__x86_64__)
// Sixteen bytes at a time with a byte shuffle: four pixels per step. Each step reads and
// writes sixteen bytes, so the vector steps stop where fewer than sixteen bytes are left
// on the three-byte side and the rest goes through the plain loops above.
__attribute__((target("ssse3"))) void widenShuffle(uint8_t* target, const uint8_t* source, int32_t count,
    uint8_t fourth)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i high = _mm_set1_epi32(int(uint32_t(fourth) << 24));
    int32_t x = 0;
    for (; count - x >= 6; x += 4, target += 16, source += 12) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_or_si128(_mm_shuffle_epi8(bytes, order), high));
    }
    widenPlain(target, source, count - x, fourth);
}

__attribute__((target("ssse3"))) void narrowShuffle(uint8_t* target, const uint8_t* source, int32_t count)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    // The sixteen bytes written reach four bytes past the four pixels: two more pixels
    // must follow, whose bytes the next steps write again.
    for (; count - x >= 6; x += 4, target += 12, source += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(bytes, order));
    }
    narrowPlain(target, source, count - x);
}

bool hasShuffle()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

} // namespace

void widen(uint8_t* target, const uint8_t* source, int32_t count, uint8_t fourth)
{
#if defined(__x86_64__)
    if (hasShuffle())
        return widenShuffle(target, source, count, fourth);
#endif
    widenPlain(target, source, count, fourth);
}

void narrow(uint8_t* target, const uint8_t* source, int32_t count)
{
#if defined(__x86_64__)
    if (hasShuffle())
        return narrowShuffle(target, source, count);
#endif
    narrowPlain(target, source, count);
}

} // namespace Platform::PixelRows
