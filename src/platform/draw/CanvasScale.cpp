#include "platform/draw/CanvasScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "platform/draw/QtDraw.h"
#include "platform/os/RowWorkers.h"

namespace Platform {
namespace {

// The sums are kept in 16 bits: a source byte enters as v * 64 times its share (a share of
// 32768 is the whole), rounded to 16 bits (v * share / 512), so a row of sums holds levels in
// 64ths, with room for the roundings of thousands of shares above the largest level; the
// columns' shares go the same way, and the final sum is rounded to the level. Each
// product is off by at most half a 64th: up to 32 source pixels a side (kLargestFactor) the
// picture is within a level of the exact average, on the vector path and the plain one alike
// (they compute the same numbers). A larger reduction is left to Qt's scaling.
constexpr int kLargestFactor = 32;

// Along one side: for each destination pixel the source pixels it covers (first, count) and
// each one's share of it (the part of the source pixel inside, over the destination's size in
// source pixels), rounded so that a pixel's shares add up to the whole.
struct Shares {
    struct Span {
        int first = 0, count = 0;
        size_t weights = 0; // index of the first share
    };
    std::vector<Span> spans;
    std::vector<int16_t> weights;
};

constexpr double kWhole = 32768.0;

// pairs: the shares of a span laid out as the column pass reads them, two source pixels at a
// time with each share repeated for the four channels (a last odd pixel paired with a zero share).
Shares areaShares(int from, int to, bool pairs)
{
    Shares shares;
    shares.spans.reserve(size_t(to));
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * scale, end = i + 1 == to ? double(from) : (i + 1) * scale;
        const int first = std::min(from - 1, int(begin));
        const int last = std::clamp(int(std::ceil(end)), first + 1, from);
        shares.spans.push_back({first, last - first, shares.weights.size()});
        double covered = 0;
        int given = 0;
        for (int k = first; k < last; ++k) {
            covered += (std::min(end, k + 1.0) - std::max(begin, double(k))) / scale;
            const int upTo = int(std::lround(std::min(1.0, covered) * kWhole));
            const auto weight = int16_t(std::min(32767, upTo - given));
            given = upTo;
            shares.weights.insert(shares.weights.end(), pairs ? 4 : 1, weight);
        }
        if (pairs && (last - first) % 2 != 0)
            shares.weights.insert(shares.weights.end(), 4, int16_t(0));
    }
    return shares;
}

// The product of two 16-bit numbers as fractions of 32768, rounded (as the vector instruction does).
inline int32_t productRounded(int32_t a, int32_t b) { return (a * b + 0x4000) >> 15; }

// sums[i] = the rows' bytes at i, each times its share.
void sumRowsPlain(const uint8_t* const* rows, const int16_t* weights, int count, int16_t* sums, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        int32_t sum = 0;
        for (int k = 0; k < count; ++k)
            sum += productRounded(int32_t(rows[k][i]) << 6, weights[k]);
        sums[i] = int16_t(sum);
    }
}

// A destination row from a row of sums, two source pixels a step as the vector path goes.
void sumColumnsPlain(const int16_t* sums, const Shares& across, uint8_t* out)
{
    for (const Shares::Span& span : across.spans) {
        const int16_t* in = sums + size_t(span.first) * 4;
        const int16_t* weight = across.weights.data() + span.weights;
        int32_t pixel[4] = {};
        for (int k = 0; k < (span.count + 1) / 2 * 2; ++k)
            for (int c = 0; c < 4; ++c)
                pixel[c] = int16_t(pixel[c] + productRounded(in[k * 4 + c], weight[k * 4 + c]));
        for (int c = 0; c < 4; ++c)
            out[c] = uint8_t(std::clamp((pixel[c] + 32) >> 6, 0, 255));
        out += 4;
    }
}

// 64 bytes a step, summed in registers over the rows. The quarters are put in order first so
// that the widened halves come out in the row's order.
__attribute__((target("avx2"))) inline __m256i add(__m256i sum, __m256i widened, __m256i w)
{
    return _mm256_add_epi16(sum, _mm256_mulhrs_epi16(_mm256_slli_epi16(widened, 6), w));
}

__attribute__((target("avx2"))) void sumRowsAvx2(const uint8_t* const* rows, const int16_t* weights, int count,
    int16_t* sums, size_t, size_t to)
{
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 64 <= to; i += 64) {
        __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int k = 0; k < count; ++k) {
            const auto* row = reinterpret_cast<const __m256i*>(rows[k] + i);
            const __m256i a = _mm256_permute4x64_epi64(_mm256_loadu_si256(row), 0xd8);
            const __m256i b = _mm256_permute4x64_epi64(_mm256_loadu_si256(row + 1), 0xd8);
            const __m256i w = _mm256_set1_epi16(weights[k]);
            s0 = add(s0, _mm256_unpacklo_epi8(a, zero), w);
            s1 = add(s1, _mm256_unpackhi_epi8(a, zero), w);
            s2 = add(s2, _mm256_unpacklo_epi8(b, zero), w);
            s3 = add(s3, _mm256_unpackhi_epi8(b, zero), w);
        }
        auto* out = reinterpret_cast<__m256i*>(sums + i);
        _mm256_storeu_si256(out, s0);
        _mm256_storeu_si256(out + 1, s1);
        _mm256_storeu_si256(out + 2, s2);
        _mm256_storeu_si256(out + 3, s3);
    }
    sumRowsPlain(rows, weights, count, sums, i, to);
}

// A destination row from a row of sums.
__attribute__((target("avx2"))) void sumColumnsAvx2(const int16_t* sums, const Shares& across, uint8_t* out)
{
    const __m128i half = _mm_set1_epi16(32);
    for (const Shares::Span& span : across.spans) {
        const int16_t* in = sums + size_t(span.first) * 4;
        const int16_t* weight = across.weights.data() + span.weights;
        __m128i pixel = _mm_setzero_si128();
        for (int k = 0; k < span.count; k += 2, in += 8, weight += 8)
            pixel = _mm_add_epi16(pixel, _mm_mulhrs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight))));
        pixel = _mm_add_epi16(pixel, _mm_srli_si128(pixel, 8));
        pixel = _mm_srai_epi16(_mm_add_epi16(pixel, half), 6);
        const int value = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
        std::memcpy(out, &value, 4);
        out += 4;
    }
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The destination rows [from, to): the covered source rows summed by their shares into one
// row of sums, then each destination pixel's columns by theirs.
// rowAt(y): source row y, for rows asked in rising order.
template <class RowAt>
void reduceRows(int sourceWidth, uint8_t* target, size_t targetPitch, const Shares& across, const Shares& down,
    uint32_t from, uint32_t to, RowAt rowAt)
{
    const size_t bytes = size_t(sourceWidth) * 4;
    // One pixel more: a pair that ends on the last pixel reads it with a zero share.
    std::vector<int16_t> sums(bytes + 4, 0);
    std::vector<const uint8_t*> rows;
    const auto sumRows = hasAvx2() ? &sumRowsAvx2 : &sumRowsPlain;
    const auto sumColumns = hasAvx2() ? &sumColumnsAvx2 : &sumColumnsPlain;
    for (uint32_t y = from; y < to; ++y) {
        const Shares::Span& span = down.spans[y];
        rows.clear();
        for (int k = 0; k < span.count; ++k)
            rows.push_back(rowAt(uint32_t(span.first + k)));
        sumRows(rows.data(), down.weights.data() + span.weights, span.count, sums.data(), 0, bytes);
        sumColumns(sums.data(), across, target + targetPitch * y);
    }
}

bool averagedHere(const Canvas& source, int width, int height)
{
    return source.format() == CanvasFormat::Bgra8 && width <= source.width() && height <= source.height()
        && source.width() <= width * kLargestFactor && source.height() <= height * kLargestFactor;
}

} // namespace

void reduceCanvasInto(const Canvas& source, Canvas& target)
{
    const int width = target.width(), height = target.height();
    if (!averagedHere(source, width, height) || target.format() != CanvasFormat::Bgra8) {
        target = reduceCanvas(source, width, height);
        return;
    }
    const Shares across = areaShares(source.width(), width, true), down = areaShares(source.height(), height, false);
    const uint8_t* in = source.bits();
    uint8_t* out = target.bits();
    const size_t inPitch = source.bytesPerLine(), outPitch = target.bytesPerLine();
    // Worth the helpers by the source pixels read, not by the few written.
    RowWorkers::run(uint32_t(source.width()), uint32_t(height), true, [&](uint32_t from, uint32_t to) {
        reduceRows(source.width(), out, outPitch, across, down, from, to,
            [&](uint32_t row) { return in + inPitch * row; });
    });
}

void makeAndReduce(Canvas& picture, Canvas& target, const MakeRows& make)
{
    const int width = target.width(), height = target.height();
    const auto sourceHeight = uint32_t(picture.height());
    uint8_t* pixels = picture.bits();
    const size_t pitch = picture.bytesPerLine();
    if (!averagedHere(picture, width, height) || target.format() != CanvasFormat::Bgra8) {
        RowWorkers::run(uint32_t(picture.width()), sourceHeight, true,
            [&](uint32_t from, uint32_t to) { make(from, to, pixels + pitch * from, pitch); });
        reduceCanvasInto(picture, target);
        return;
    }
    const Shares across = areaShares(picture.width(), width, true), down = areaShares(picture.height(), height, false);
    uint8_t* out = target.bits();
    const size_t outPitch = target.bytesPerLine();
    // The first source row each band of target rows makes: a band makes the rows up to the next
    // band's first, so every row is made into the picture once. A target row at the end of a
    // band may also cover that next row: the band makes its own copy of it to sum from.
    auto firstRow = [&](uint32_t y) { return y < uint32_t(height) ? uint32_t(down.spans[y].first) : sourceHeight; };
    // Bands of about kBandSourceRows source rows: enough for the helpers to share the picture
    // evenly, few enough that the rows made twice (one a band at most) cost little.
    constexpr uint32_t kBandSourceRows = 64;
    const uint32_t bandRows = std::max<uint32_t>(1, uint32_t(uint64_t(kBandSourceRows) * uint32_t(height) / sourceHeight));
    RowWorkers::run(uint32_t(picture.width()), uint32_t(height), true, [&](uint32_t from, uint32_t to) {
        const uint32_t own = firstRow(to);
        std::vector<uint8_t> borrowed;
        uint32_t made = firstRow(from);
        reduceRows(picture.width(), out, outPitch, across, down, from, to, [&](uint32_t row) -> const uint8_t* {
                if (row >= own) {
                    if (borrowed.empty())
                        borrowed.resize(pitch);
                    make(row, row + 1, borrowed.data(), pitch);
                    return borrowed.data();
                }
                if (row >= made) {
                    make(made, row + 1, pixels + pitch * made, pitch);
                    made = row + 1;
                }
                return pixels + pitch * row;
            });
        if (made < own)
            make(made, own, pixels + pitch * made, pitch);
    }, bandRows);
}

Canvas reduceCanvas(const Canvas& source, int width, int height)
{
    Canvas result(width, height, source.format());
    if (averagedHere(source, width, height)) {
        reduceCanvasInto(source, result);
        return result;
    }
    const QImage& image = source.impl().image;
    result.impl().image
        = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(image.format());
    return result;
}

} // namespace Platform
