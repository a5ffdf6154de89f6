#include "media/PixelTransfer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "media/CpuFeatures.h"
#include "media/HalfFloat.h"
#include "media/ImageConvert.h"
#include "platform/draw/CanvasScale.h"
#include "platform/gpu/GpuContext.h"
#include "platform/os/RowWorkers.h"

namespace Media::PixelTransfer {
namespace {

// The GPU samples an 8-bit channel as c * (1 / 255) and stores half floats rounded toward
// zero; the straighten pass divides by alpha and stores 8 bits rounded to nearest even.
constexpr float kUnit = 1.0f / 255.0f;

// Round toward zero into binary16, as the premultiply pass stores it (inputs here are finite
// and within 0..1, so no overflow, infinity or NaN arises).
uint16_t halfTowardZero(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x38800000u) // normal halves
        return uint16_t(sign | ((magnitude - (uint32_t(127 - 15) << 23)) >> 13));
    // Subnormal halves: steps of 2^-24, cut off.
    return uint16_t(sign | uint32_t(std::bit_cast<float>(magnitude) * 16777216.0f));
}

uint8_t toByte(float value)
{
    if (!(value > 0.0f))
        return 0; // NaN and negatives
    return uint8_t(std::nearbyint(std::min(value, 1.0f) * 255.0f));
}

constexpr int kRed[2] = {0, 2}, kBlue[2] = {2, 0};

void premultiplyScalar(const uint8_t* in, uint16_t* out, int order, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const float a = float(in[3]) * kUnit;
        out[0] = halfTowardZero(float(in[kRed[order]]) * kUnit * a);
        out[1] = halfTowardZero(float(in[1]) * kUnit * a);
        out[2] = halfTowardZero(float(in[kBlue[order]]) * kUnit * a);
        out[3] = halfTowardZero(a);
    }
}

void straightenScalar(const uint16_t* in, uint8_t* out, int order, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const float a = HalfFloat::toFloat(in[3]);
        if (!(a > 0.0f)) {
            std::memset(out, 0, 4);
            continue;
        }
        out[kRed[order]] = toByte(HalfFloat::toFloat(in[0]) / a);
        out[1] = toByte(HalfFloat::toFloat(in[1]) / a);
        out[kBlue[order]] = toByte(HalfFloat::toFloat(in[2]) / a);
        out[3] = toByte(a);
    }
}

// The YUY2 pass, per pixel: (Cb, Y, Cr, 1) as the texel fetch gives them (c / 255), the
// offset added, then the matrix applied column by column from the last, each product and
// each sum rounded on its own, as the pass is compiled (no fused multiply-add). A column's
// product depends on one byte only, so each is looked up: a pixel costs three additions.
struct YuvTerms {
    alignas(16) float term[3][256][4]; // term[j][byte]: column j times input j of that byte
    alignas(16) float last[4];         // the fourth column times the constant input
    explicit YuvTerms(const YUVformat::Block& block)
    {
        auto weight = [&](int row, int column) { return block.transform[size_t(row) * 4 + size_t(column)]; };
        for (int j = 0; j < 3; ++j)
            for (int byte = 0; byte < 256; ++byte) {
                const float input = float(byte) * kUnit + block.offset[size_t(j)];
                for (int i = 0; i < 4; ++i)
                    term[j][byte][i] = weight(i, j) * input;
            }
        for (int i = 0; i < 4; ++i)
            last[i] = weight(i, 3) * (1.0f + block.offset[3]);
    }
};

// Any float toward zero into binary16: beyond the largest half the largest half, NaN a NaN.
uint16_t anyHalfTowardZero(float value)
{
    const uint32_t magnitude = std::bit_cast<uint32_t>(value) & 0x7fffffffu;
    const uint16_t sign = uint16_t((std::bit_cast<uint32_t>(value) >> 16) & 0x8000u);
    if (magnitude > 0x7f800000u)
        return uint16_t(sign | 0x7e00u);
    if (magnitude >= 0x47800000u)
        return uint16_t(sign | 0x7bffu);
    return halfTowardZero(value);
}

void yuy2Scalar(const uint8_t* in, uint16_t* out, const YuvTerms& m, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const uint8_t* pair = in + size_t(x / 2) * 4;
        for (int i = 0; i < 4; ++i) {
            const float sum = m.last[i] + m.term[2][pair[3]][i] + m.term[1][pair[(x & 1) * 2]][i] + m.term[0][pair[1]][i];
            out[i] = anyHalfTowardZero(sum);
        }
    }
}

#define TARVOK2_SIMD __attribute__((target("avx2,fma,f16c")))

// Two pixels a vector: channels to floats, the colour times alpha, stored rounded toward zero.
// Red and blue trade places (BGRA) as the bytes widen, by one byte shuffle: RGBA rows need
// no shuffle at all. The order argument is the template's; it keeps the scalar form's shape.
template <bool kSwap>
TARVOK2_SIMD void premultiplySimd(const uint8_t* in, uint16_t* out, int, uint32_t width)
{
    const __m256 unit = _mm256_set1_ps(kUnit);
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        if constexpr (kSwap)
            bytes = _mm_shuffle_epi8(bytes, swap);
        __m256 v0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), unit);
        __m256 v1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(bytes, bytes))), unit);
        v0 = _mm256_blend_ps(_mm256_mul_ps(v0, _mm256_permute_ps(v0, 0xff)), v0, 0x88);
        v1 = _mm256_blend_ps(_mm256_mul_ps(v1, _mm256_permute_ps(v1, 0xff)), v1, 0x88);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvtps_ph(v0, _MM_FROUND_TO_ZERO));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm256_cvtps_ph(v1, _MM_FROUND_TO_ZERO));
    }
    premultiplyScalar(in, out, kSwap, width - x);
}

// Two pixels a vector: colour over alpha (a true division, as the pass does), alpha kept, a
// texel without positive alpha zeroed; then clamped, scaled and rounded to bytes. Opaque
// pixels, most of a video frame, skip the division: over 1 every value stays itself.
TARVOK2_SIMD inline __m256i straightenPair(__m256 v, bool opaque)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f);
    __m256 q = v;
    if (!opaque) {
        const __m256 a = _mm256_permute_ps(v, 0xff);
        q = _mm256_blend_ps(_mm256_div_ps(v, a), a, 0x88);
        q = _mm256_and_ps(q, _mm256_cmp_ps(a, zero, _CMP_GT_OQ));
    }
    // max returns its second operand for a NaN first one.
    q = _mm256_min_ps(_mm256_max_ps(q, zero), one);
    return _mm256_cvtps_epi32(_mm256_mul_ps(q, scale));
}

// Red and blue trade places (BGRA) in the finished bytes, by one byte shuffle.
template <bool kSwap>
TARVOK2_SIMD void straightenSimd(const uint16_t* in, uint8_t* out, int, uint32_t width)
{
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    uint32_t x = 0;
    const __m256 one = _mm256_set1_ps(1.0f);
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        const __m256 v01 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        const __m256 v23 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)));
        // All four alphas exactly 1 (lanes 3 and 7 of both).
        const int ones = _mm256_movemask_ps(
            _mm256_and_ps(_mm256_cmp_ps(v01, one, _CMP_EQ_OQ), _mm256_cmp_ps(v23, one, _CMP_EQ_OQ)));
        const bool opaque = (ones & 0x88) == 0x88;
        const __m256i p01 = straightenPair(v01, opaque);
        const __m256i p23 = straightenPair(v23, opaque);
        // Lanes: [p0 p2 | p1 p3] as words, put back in order, then narrowed to bytes.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(p01, p23), 0xd8);
        __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        if constexpr (kSwap)
            bytes = _mm_shuffle_epi8(bytes, swap);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    }
    straightenScalar(in, out, kSwap, width - x);
}

// One pair of pixels a vector: each pixel's terms looked up into its half, added in from the
// last column.
__attribute__((target("avx2,f16c"))) void yuy2Simd(const uint8_t* in, uint16_t* out, const YuvTerms& m, uint32_t width)
{
    const __m256 last = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m.last));
    uint32_t x = 0;
    for (; x + 2 <= width; x += 2, in += 4, out += 8) {
        const __m256 cr = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m.term[2][in[3]]));
        const __m256 y = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(m.term[1][in[0]])),
            _mm_load_ps(m.term[1][in[2]]), 1);
        const __m256 cb = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m.term[0][in[1]]));
        const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(last, cr), y), cb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvtps_ph(sum, _MM_FROUND_TO_ZERO));
    }
    if (x < width)
        yuy2Scalar(in, out, m, width - x);
}


} // namespace

void premultiplyRows(const uint8_t* source, size_t sourcePitch, Order order, uint8_t* target, size_t targetPitch,
    uint32_t width, uint32_t height, Threads threads)
{
    const int o = order == Order::kBGRA;
    auto row = !Cpu::hasAvx2FmaF16C() ? &premultiplyScalar : o ? &premultiplySimd<true> : &premultiplySimd<false>;
    Platform::RowWorkers::run(width, height, threads == Threads::kHelpers, [&](uint32_t from, uint32_t to) {
        for (uint32_t y = from; y < to; ++y)
            row(source + sourcePitch * y, reinterpret_cast<uint16_t*>(target + targetPitch * y), o, width);
    });
}

void straightenRows(const uint8_t* source, size_t sourcePitch, uint8_t* target, size_t targetPitch, Order order,
    uint32_t width, uint32_t height, Threads threads)
{
    const int o = order == Order::kBGRA;
    auto row = !Cpu::hasAvx2FmaF16C() ? &straightenScalar : o ? &straightenSimd<true> : &straightenSimd<false>;
    Platform::RowWorkers::run(width, height, threads == Threads::kHelpers, [&](uint32_t from, uint32_t to) {
        for (uint32_t y = from; y < to; ++y)
            row(reinterpret_cast<const uint16_t*>(source + sourcePitch * y), target + targetPitch * y, o, width);
    });
}

void yuy2Rows(const uint8_t* source, size_t sourcePitch, const YUVformat::Block& block, uint8_t* target,
    size_t targetPitch, uint32_t width, uint32_t height, Threads threads)
{
    const auto terms = std::make_unique<YuvTerms>(block);
    auto row = Cpu::hasAvx2F16C() ? &yuy2Simd : &yuy2Scalar;
    Platform::RowWorkers::run(width, height, threads == Threads::kHelpers, [&](uint32_t from, uint32_t to) {
        for (uint32_t y = from; y < to; ++y)
            row(source + sourcePitch * y, reinterpret_cast<uint16_t*>(target + targetPitch * y), *terms, width);
    });
}

void readStraight(Platform::GpuContext& context, Platform::GpuImage& image, Order order, void* pixels, size_t pitch,
    Threads threads)
{
    context.readBackWith(image, [&](const uint8_t* rows, size_t rowBytes) {
        straightenRows(rows, rowBytes, static_cast<uint8_t*>(pixels), pitch, order, image.width(), image.height(),
            threads);
    });
}

namespace {

using RowsConversion = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t);

// The image's rows converted where the read-back lands, shared among the helpers.
void readConverted(Platform::GpuContext& context, Platform::GpuImage& image, uint8_t* pixels, size_t pitch,
    Threads threads, RowsConversion convert)
{
    context.readBackWith(image, [&](const uint8_t* rows, size_t rowBytes) {
        const uint32_t width = image.width();
        Platform::RowWorkers::run(width, image.height(), threads == Threads::kHelpers, [&](uint32_t from, uint32_t to) {
            convert(rows + rowBytes * from, uint32_t(rowBytes), pixels + pitch * from, uint32_t(pitch), width, to - from);
        });
    });
}

} // namespace

void readScreen(Platform::GpuContext& context, Platform::GpuImage& image, uint8_t* pixels, size_t pitch)
{
    readConverted(context, image, pixels, pitch, Threads::kHelpers, &ImageConvert::workingToScreen);
}

void readScreenReduced(Platform::GpuContext& context, Platform::GpuImage& image, Platform::Canvas& picture,
    Platform::Canvas& reduced)
{
    context.readBackWith(image, [&](const uint8_t* rows, size_t rowBytes) {
        const uint32_t width = image.width();
        Platform::makeAndReduce(picture, reduced, [&](uint32_t from, uint32_t to, uint8_t* out, size_t pitch) {
            ImageConvert::workingToScreen(rows + rowBytes * from, uint32_t(rowBytes), out, uint32_t(pitch), width,
                to - from);
        });
    });
}

void readOpaque(Platform::GpuContext& context, Platform::GpuImage& image, void* pixels, size_t pitch, Threads threads)
{
    readConverted(context, image, static_cast<uint8_t*>(pixels), pitch, threads, &ImageConvert::workingToBgrx);
}

void writePremultiplied(Platform::GpuContext& context, Platform::GpuImage& image, const void* pixels, size_t pitch,
    Order order, Threads threads)
{
    context.uploadWith(image, [&](uint8_t* rows, size_t rowBytes) {
        premultiplyRows(static_cast<const uint8_t*>(pixels), pitch, order, rows, rowBytes, image.width(),
            image.height(), threads);
    });
}

void writeYuy2(Platform::GpuContext& context, Platform::GpuImage& image, const void* pixels, size_t pitch,
    const YUVformat::Block& block, Threads threads)
{
    context.uploadWith(image, [&](uint8_t* rows, size_t rowBytes) {
        yuy2Rows(static_cast<const uint8_t*>(pixels), pitch, block, rows, rowBytes, image.width(), image.height(),
            threads);
    });
}

} // namespace Media::PixelTransfer
