#include "platform/draw/MaskBlend.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Platform {
namespace {

// Every half float as a float; built once, on the first blend into a half-float image.
const std::array<float, 65536>& halfTable()
{
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> t{};
        for (uint32_t i = 0; i < 65536; ++i) {
            uint32_t sign = (i & 0x8000u) << 16, exponent = (i >> 10) & 0x1F, mantissa = i & 0x3FF;
            uint32_t bits;
            if (exponent == 0) {
                if (mantissa == 0) {
                    bits = sign;
                } else {
                    // Subnormal: normalise.
                    int e = -1;
                    do {
                        ++e;
                        mantissa <<= 1;
                    } while (!(mantissa & 0x400));
                    bits = sign | static_cast<uint32_t>(127 - 15 - e) << 23 | (mantissa & 0x3FF) << 13;
                }
            } else if (exponent == 31) {
                bits = sign | 0x7F800000u | mantissa << 13;
            } else {
                bits = sign | (exponent + 112) << 23 | mantissa << 13;
            }
            std::memcpy(&t[i], &bits, 4);
        }
        return t;
    }();
    return table;
}

// Values here are colours in 0..1 (premultiplied), so no overflow or NaN handling.
uint16_t floatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 0) {
        if (exponent < -10)
            return static_cast<uint16_t>(sign);
        mantissa |= 0x800000;
        uint32_t shift = static_cast<uint32_t>(14 - exponent);
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1)
            ++half;
        return static_cast<uint16_t>(sign | half);
    }
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    uint32_t half = sign | static_cast<uint32_t>(exponent) << 10 | mantissa >> 13;
    if (mantissa & 0x1000)
        ++half;   // round to nearest (carry into the exponent is right)
    return static_cast<uint16_t>(half);
}

// Source-over of a premultiplied colour into half-float pixels. Glyph masks are mostly
// empty or full and land mostly on empty pixels: there the result is the source at that
// coverage alone, the same halves for every such pixel, so each coverage's halves are made
// once per call and stored whole; only pixels over earlier ink are blended channel by channel.
void blendHalf(QImage& image, const CoverageMask& mask, int x, int y, const std::array<float, 4>& source,
    const QRect& area)
{
    const float* toFloat = halfTable().data();
    const float a = source[3];
    std::array<uint64_t, 256> alone;
    std::array<bool, 256> made{};
    auto sourceAt = [&](uint8_t c) {
        if (!made[c]) {
            const float k = c * (1.0f / 255.0f);
            uint64_t packed = 0;
            for (int i = 0; i < 4; ++i)
                packed |= uint64_t(floatToHalf(source[size_t(i)] * k)) << (16 * i);
            alone[c] = packed;
            made[c] = true;
        }
        return alone[c];
    };
    for (int py = area.top(); py <= area.bottom(); ++py) {
        const uint8_t* cov = mask.coverage.data() + static_cast<size_t>(py - y - mask.top) * mask.width;
        auto* line = reinterpret_cast<uint64_t*>(image.scanLine(py));
        for (int px = area.left(); px <= area.right(); ++px) {
            const uint8_t c = cov[px - x - mask.left];
            if (!c)
                continue;
            uint64_t& pixel = line[px];
            // Empty below, or an opaque colour at full coverage hiding what is below.
            if (pixel == 0 || (c == 255 && a >= 1.0f)) {
                pixel = sourceAt(c);
                continue;
            }
            const float k = c * (1.0f / 255.0f);
            const float keep = 1.0f - a * k;
            uint64_t packed = 0;
            for (int i = 0; i < 4; ++i) {
                const auto below = static_cast<uint16_t>(pixel >> (16 * i));
                packed |= uint64_t(floatToHalf(source[size_t(i)] * k + toFloat[below] * keep)) << (16 * i);
            }
            pixel = packed;
        }
    }
}

} // namespace

void blendMask(QImage& image, const CoverageMask& mask, int x, int y, const DrawColor& color, const QRect& clip)
{
    if (mask.isEmpty() || color.a <= 0.0f)
        return;
    QRect area = QRect(x + mask.left, y + mask.top, mask.width, mask.height).intersected(clip).intersected(image.rect());
    if (area.isEmpty())
        return;
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    const float pr = std::clamp(color.r, 0.0f, 1.0f) * a, pg = std::clamp(color.g, 0.0f, 1.0f) * a,
                pb = std::clamp(color.b, 0.0f, 1.0f) * a;
    if (image.format() == QImage::Format_RGBA16FPx4_Premultiplied) {
        blendHalf(image, mask, x, y, {pr, pg, pb, a}, area);
        return;
    }
    for (int py = area.top(); py <= area.bottom(); ++py) {
        const uint8_t* cov = mask.coverage.data() + static_cast<size_t>(py - y - mask.top) * mask.width;
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(py));
        for (int px = area.left(); px <= area.right(); ++px) {
            uint8_t c = cov[px - x - mask.left];
            if (!c)
                continue;
            float k = c * (1.0f / 255.0f);
            float keep = 1.0f - a * k;
            uint32_t d = line[px];
            auto mix = [&](int shift, float source) {
                float v = source * 255.0f * k + static_cast<float>((d >> shift) & 0xFF) * keep;
                return static_cast<uint32_t>(std::min(255.0f, v + 0.5f)) << shift;
            };
            line[px] = mix(24, a) | mix(16, pr) | mix(8, pg) | mix(0, pb);
        }
    }
}

} // namespace Platform
