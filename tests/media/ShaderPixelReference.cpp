/*
 * Computes on the CPU what each numbered image shader should write to one pixel. A test makes an
 * input with makePattern, then hands generate a function that calls imageShader for every target
 * pixel, and compares the picture with the one drawn. imageShader chooses its formula by index,
 * takes its settings from raw constant bytes through field, and reads texels through
 * FloatImage::at or sampleLinear; shaders 24 and 25 go on to composeBlendMode. No state is kept
 * between calls, so pixels may be computed in any order.
 */
#include "ShaderPixelReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/HalfFloat.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"

namespace ShaderPixelReference {

namespace {

// Copies the bytes instead of casting the pointer, because the constant bytes promise neither
// alignment nor type. T must be trivially copyable, and offset + sizeof(T) must lie within the
// block: a Texel at offset 0 takes all 16 bytes.
template <class T>
T field(const uint8_t* constants, size_t offset)
{
    T value;
    std::memcpy(&value, constants + offset, sizeof value);
    return value;
}

// The weights add up to 1, so white gives 1. Alpha has no influence.
float luma(const Texel& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

Texel scale(const Texel& c, float k) { return {c[0] * k, c[1] * k, c[2] * k, c[3] * k}; }

Texel add(const Texel& a, const Texel& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }

// Brightness of y with the colour differences of c. The cb and cr weights each add up to 0, so a
// grey c returns y's brightness in all three channels. The result is not clamped: y = 0.5 grey
// with c = (1, 0, 0) gives about (1.2, 0.2, 0.2).
std::array<float, 3> lumaWithChroma(const std::array<float, 3>& y, const std::array<float, 3>& c)
{
    const float l = 0.299f * y[0] + 0.587f * y[1] + 0.114f * y[2];
    const float cb = -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2];
    const float cr = 0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2];
    return {l + 1.402f * cr, l - 0.344f * cb - 0.714f * cr, l + 1.772f * cb};
}

// Rescales a premultiplied colour to a new alpha. A red of 0.2 at alpha 0.5 becomes 0.4 at alpha
// 1.
Texel withAlpha(float a, const Texel& v)
{
    // The negated test also catches NaN, and it keeps the division below away from zero.
    if (!(v[3] > 0.0f))
        return {0, 0, 0, 0};
    const float f = a / v[3];
    return {v[0] * f, v[1] * f, v[2] * f, a};
}

} // namespace

Texel FloatImage::at(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    return texels[size_t(y) * width + x];
}

// The image must already be RGBA16F, because its rows are read in that format without a look at
// the image's own.
FloatImage FloatImage::fromWorking(const Media::ImageBuffer& image)
{
    FloatImage out(image.width(), image.height());
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            out(x, y) = Media::ImageConvert::readTexel(image.row(y), Media::PixelFormat::kRGBA16F, x);
    return out;
}

std::shared_ptr<Media::ImageBuffer> FloatImage::toWorking() const
{
    auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            Media::ImageConvert::writeTexel(image->row(y), Media::PixelFormat::kRGBA16F, x, at(x, y));
    return image;
}

FloatImage FloatImage::rounded() const
{
    FloatImage out = *this;
    for (Texel& t : out.texels)
        for (float& c : t)
            c = Media::HalfFloat::round(c);
    return out;
}

FloatImage makePattern(int32_t width, int32_t height, uint32_t seed, bool unclamped)
{
    // Unsigned arithmetic wraps around, so the same seed gives the same sequence on every
    // platform.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, which gives values from 0 to just below 1.
        return float(state >> 8) / float(1 << 24);
    };
    FloatImage image(width, height);
    for (Texel& t : image.texels) {
        const float pick = next();
        // About a tenth of the texels are transparent, three tenths opaque and the rest partly
        // covered. The number of draws differs between these branches, so a change here alters the
        // texels that follow as well.
        float a = pick < 0.1f ? 0.0f : pick < 0.4f ? 1.0f : next();
        // Braces evaluate their elements from left to right, which fixes the channel that each
        // draw goes to.
        t = {next() * a, next() * a, next() * a, a};
        // These texels are not premultiplied: red runs from -1 to 2, green from 0 to 2, blue from
        // -1 to 0 and alpha from 0 to 1.5.
        if (unclamped && next() < 0.3f)
            t = {next() * 3.0f - 1.0f, next() * 2.0f, -next(), next() * 1.5f};
    }
    // Rounded here so that the reference calculates with the very values a half-float upload
    // holds.
    return image.rounded();
}

FloatImage generate(int32_t width, int32_t height, const std::function<Texel(int32_t, int32_t)>& f)
{
    FloatImage image(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image(x, y) = f(x, y);
    return image;
}

// The source is premultiplied. Modes 1 to 12 return a colour whose alpha is k x source alpha and
// leaves out the target's; modes 20 to 23 work the target's alpha into the result.
Texel composeBlendMode(int32_t mode, const Texel& S, const Texel& D, float k)
{
    const float sa = S[3];
    std::array<float, 3> m{};
    const std::array<float, 3> s{S[0], S[1], S[2]};
    const std::array<float, 3> d{D[0], D[1], D[2]};
    // Target colour weighted by the source alpha, which puts it on the same scale as the
    // premultiplied s.
    const std::array<float, 3> sd{sa * d[0], sa * d[1], sa * d[2]};
    switch (mode) {
    // The sum is rescaled to the capped alpha. With k = 1 and alphas 0.5 and 0.75 the sum has
    // alpha 1.25, so its colours are multiplied by 0.8.
    case 20: return withAlpha(std::min(k * sa + D[3], 1.0f), add(scale(S, k), D));
    case 21: return withAlpha(std::min(k * sa + D[3], 1.0f), add(scale(S, k), scale(D, 1.0f - k * sa)));
    case 22: return withAlpha(std::max(D[3], k * sa), add(scale(S, k), D));
    case 23: return withAlpha(std::max(D[3] - k * sa, 0.0f), D);
    case 8: m = lumaWithChroma(s, sd); break;
    case 9: m = lumaWithChroma(sd, s); break;
    // Modes 8 and 9 are already handled above, which is why the inner switch lacks them. A mode
    // outside 1 to 12 returns the source scaled by k.
    default:
        if (mode < 1 || mode > 12)
            return scale(S, k);
        for (int c = 0; c < 3; ++c) {
            switch (mode) {
            case 1: m[c] = s[c] + d[c] * sa; break;
            case 2: m[c] = d[c] * sa - s[c]; break;
            case 3: m[c] = d[c] * s[c]; break;
            case 4: m[c] = s[c] + d[c] * (sa - s[c]); break;
            // Both halves give s at d = 0.5, so the result has no jump there.
            case 5: m[c] = d[c] < 0.5f ? 2.0f * d[c] * s[c] : 2.0f * (s[c] + d[c] * (sa - s[c])) - sa; break;
            case 6: m[c] = std::max(s[c], sd[c]); break;
            case 7: m[c] = std::min(s[c], sd[c]); break;
            case 10: m[c] = std::min(sa, std::max(0.0f, d[c] * sa + s[c] - sa)); break;
            case 11: m[c] = std::min(sa, std::max(0.0f, d[c] * sa + 2.0f * s[c] - sa)); break;
            case 12: m[c] = std::abs(d[c] * sa - s[c]); break;
            }
        }
    }
    return {k * m[0], k * m[1], k * m[2], k * sa};
}

// In blends 1 to 3 the target's share under P and the share beside it add up again. For blend 1
// with D = 0.5, P = 0.2 and alpha 0.5 that is 0.25 + 0.2 + 0.25 = 0.7, or D + P.
Texel composePixel(int32_t blend, const Texel& P, const Texel& D)
{
    const Texel under = scale(D, 1.0f - P[3]);
    switch (blend) {
    case 0: return add(under, P);
    case 1: return add({D[0] * P[3] + P[0], D[1] * P[3] + P[1], D[2] * P[3] + P[2], P[3]}, under);
    case 2: return add({D[0] * P[3] - P[0], D[1] * P[3] - P[1], D[2] * P[3] - P[2], P[3]}, under);
    case 3: return add({D[0] * P[0], D[1] * P[1], D[2] * P[2], P[3]}, under);
    default: return P;
    }
}

Texel sourceOver(const Texel& out, const Texel& target) { return add(out, scale(target, 1.0f - out[3])); }

Texel sampleLinear(const FloatImage& image, float u, float v, bool clampEdges)
{
    // Texel centres lie at half positions. With u = 0 and a width of 4, x is -0.5, halfway between
    // the outside and column 0.
    const float x = u * image.width - 0.5f, y = v * image.height - 0.5f;
    // Rounding must go down, not towards zero: -0.5 has to give column -1 with fraction 0.5, not
    // column 0 with a negative fraction.
    const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto texel = [&](int32_t tx, int32_t ty) {
        if (clampEdges) {
            tx = std::clamp(tx, 0, image.width - 1);
            ty = std::clamp(ty, 0, image.height - 1);
        }
        return image.at(tx, ty);
    };
    const Texel a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
    Texel out{};
    for (int i = 0; i < 4; ++i)
        out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
    return out;
}

std::optional<Texel> imageShader(int32_t index, const FloatImage& image0, const FloatImage& image1, const uint8_t* k, int32_t x,
    int32_t y, float u, float v)
{
    // Transparent black when the target is larger than image0 and the pixel lies beyond it.
    const Texel t = image0.at(x, y);
    switch (index) {
    case 0:
    case 1: {
        Media::YUVformat::Block block;
        std::memcpy(&block, k, sizeof block);
        return index == 0 ? Media::ImageConvert::yuvToRgb(block, t) : Media::ImageConvert::rgbToYuv(block, t);
    }
    case 2: return t;
    case 3: return field<Texel>(k, 0);
    case 4: return Texel{1, 1, 1, 1};
    case 5: return image0.at(x + field<int32_t>(k, 0), y + field<int32_t>(k, 4));
    case 6:
        return image0.at(std::clamp(x + field<int32_t>(k, 0), 0, image0.width - 1),
            std::clamp(y + field<int32_t>(k, 4), 0, image0.height - 1));
    case 7: return t; // the second output is image1's texel
    case 8: {
        const Texel c = field<Texel>(k, 0);
        return Texel{t[0] * c[0], t[1] * c[1], t[2] * c[2], t[3] * c[3]};
    }
    case 9: return scale(t, field<float>(k, 0));
    case 10: return scale(image0.at(x + field<int32_t>(k, 4), y + field<int32_t>(k, 8)), field<float>(k, 0));
    case 11: return sampleLinear(image0, u, v, false);
    case 12: return Texel{t[0] * t[3], t[1] * t[3], t[2] * t[3], t[3]};
    case 13: return t[3] > 0 ? Texel{t[0] / t[3], t[1] / t[3], t[2] / t[3], t[3]} : Texel{0, 0, 0, 0};
    case 14: return Texel{t[0], t[1], t[2], 1.0f};
    case 15: {
        // Alpha is limited first because it is the upper bound for the colours: (0.8, -0.2, 0.3,
        // 0.5) becomes (0.5, 0, 0.3, 0.5).
        const float a = std::max(t[3], 0.0f);
        return Texel{std::min(std::max(t[0], 0.0f), a), std::min(std::max(t[1], 0.0f), a),
            std::min(std::max(t[2], 0.0f), a), a};
    }
    case 16: return Texel{std::clamp(t[0], 0.0f, 1.0f), std::clamp(t[1], 0.0f, 1.0f), std::clamp(t[2], 0.0f, 1.0f),
            std::clamp(t[3], 0.0f, 1.0f)};
    case 17:
    case 18: {
        // The step must be at least 1, since the sum is divided by it. Clamped positions count
        // again, so edge texels weigh more.
        const int32_t step = field<int32_t>(k, 0), offset = field<int32_t>(k, 4);
        Texel sum{};
        for (int32_t i = 0; i < step; ++i) {
            const Texel s = index == 17
                ? image0.at(std::clamp(x * step + offset + i, 0, image0.width - 1), y)
                : image0.at(x, std::clamp(y * step + offset + i, 0, image0.height - 1));
            sum = add(sum, s);
        }
        return scale(sum, 1.0f / float(step));
    }
    case 19: {
        const float rx = field<float>(k, 0), ry = field<float>(k, 4);
        const float cu = (x + 0.5f) * rx / image0.width, cv = (y + 0.5f) * ry / image0.height;
        if (std::abs(rx) < 1.05f && std::abs(ry) < 1.05f)
            return sampleLinear(image0, cu, cv, false);
        // Ratio 4 gives int(3.5) = 3 samples; the cap of 16 is reached from ratio 29 on.
        const int32_t nx = std::min(int32_t(std::abs(rx) * 0.5f + 1.5f), 16);
        const int32_t ny = std::min(int32_t(std::abs(ry) * 0.5f + 1.5f), 16);
        const float fu = rx / image0.width, fv = ry / image0.height;
        Texel sum{};
        // The samples spread evenly over the source area of one target pixel. For ratio 4 and x =
        // 0 they lie 0.67, 2 and 3.33 texels from the left edge.
        for (int32_t j = 0; j < ny; ++j)
            for (int32_t i = 0; i < nx; ++i)
                sum = add(sum, sampleLinear(image0, cu - fu * 0.5f + fu / nx * (i + 0.5f),
                    cv - fv * 0.5f + fv / ny * (j + 0.5f), false));
        return scale(sum, 1.0f / float(nx * ny));
    }
    case 20: {
        // Only luma above the threshold counts: 0.75 with threshold 0.25 and gain 2 gives weight
        // 1. The weight also becomes the alpha, capped at 1.
        const float w = std::max(luma(t) - field<float>(k, 0), 0.0f) * field<float>(k, 4);
        const float limit = field<float>(k, 8);
        return Texel{std::min(w * t[0], limit), std::min(w * t[1], limit), std::min(w * t[2], limit), std::min(w, 1.0f)};
    }
    case 21: {
        const float base = field<float>(k, 0);
        Texel out{0, 0, 0, t[3]};
        for (int c = 0; c < 3; ++c)
            out[c] = std::exp(base * std::clamp(t[c], 0.0f, 1.0f) + 1.0f);
        return out;
    }
    case 22: {
        const float inverse = field<float>(k, 0);
        Texel out{0, 0, 0, t[3]};
        // Undoes shader 21 when the constant is 1 / base: base 1.5 turns 0.5 into exp(1.75), and
        // (1.75 - 1) / 1.5 is 0.5 again. The tiny lower bound keeps the logarithm finite for zero
        // and negative input, and the outer max then yields 0.
        for (int c = 0; c < 3; ++c)
            out[c] = std::max((std::log(std::max(t[c], 1.17549435e-38f)) - 1.0f) * inverse, 0.0f);
        return out;
    }
    case 23: {
        const float lo = field<float>(k, 0), hi = field<float>(k, 4);
        const float su = (u - 0.5f) * field<float>(k, 8) + 0.5f, sv = (v - 0.5f) * field<float>(k, 12) + 0.5f;
        const float m = 1.0f - luma(sampleLinear(image0, su, sv, false));
        // Equal limits would divide by zero, so they make a hard step instead.
        const float a = hi != lo ? std::clamp((m - lo) / (hi - lo), 0.0f, 1.0f) : (m >= lo ? 1.0f : 0.0f);
        return Texel{0, 0, 0, a * a * (3 - 2 * a)};
    }
    case 24:
    case 25: {
        const Texel s = index == 24 ? t : image0.at(x + field<int32_t>(k, 8), y + field<int32_t>(k, 12));
        // No value means that the target keeps its pixel, which differs from returning a
        // transparent texel.
        if (s[3] < 0.001f)
            return std::nullopt;
        return composeBlendMode(field<int32_t>(k, 0), s, image1.at(x, y), field<float>(k, 4));
    }
    default: return Texel{0, 0, 0, 0};
    }
}

// The relative part takes over above about 1.02; an expected 4 allows 0.0078.
float tolerance(float expected) { return std::max(2e-3f, std::abs(expected) * 2.0f / 1024.0f); }

} // namespace ShaderPixelReference
