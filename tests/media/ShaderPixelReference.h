#pragma once
// CPU references of the embedded shaders, computed in single precision on pictures held as
// float texels, for comparison with what the GPU draws (after the half-float rounding of
// the working format).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/ImageBuffer.h"

namespace ShaderPixelReference {

using Texel = std::array<float, 4>;

struct FloatImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Texel> texels;

    FloatImage() = default;
    FloatImage(int32_t w, int32_t h) : width(w), height(h), texels(size_t(w) * size_t(h)) {}
    // Transparent black outside, as the shaders load.
    Texel at(int32_t x, int32_t y) const;
    Texel& operator()(int32_t x, int32_t y) { return texels[size_t(y) * width + x]; }

    static FloatImage fromWorking(const Media::ImageBuffer& image);
    // As a working-format image (values rounded to half floats).
    std::shared_ptr<Media::ImageBuffer> toWorking() const;
    // Each texel rounded to a half float, as a working buffer stores it.
    FloatImage rounded() const;
};

// A deterministic test picture: premultiplied colours, some transparent texels, some
// values beyond 0..1.
FloatImage makePattern(int32_t width, int32_t height, uint32_t seed, bool unclamped = false);

// Every texel of out(x, y) = f(x, y).
FloatImage generate(int32_t width, int32_t height, const std::function<Texel(int32_t, int32_t)>& f);

Texel composeBlendMode(int32_t mode, const Texel& source, const Texel& target, float k);
Texel composePixel(int32_t blend, const Texel& pixel, const Texel& target);
// Source-over blending as blend state 0 does it: out + target x (1 - out.a).
Texel sourceOver(const Texel& out, const Texel& target);

// Bilinear sampling of the top level at normalised coordinates; clampEdges for the CLAMP
// address mode, else the transparent BORDER.
Texel sampleLinear(const FloatImage& image, float u, float v, bool clampEdges);

// The image-set shader of that index at pixel (x, y) of the target, reading image0 and
// image1 with the constant bytes given (the 16-byte block; 80 bytes for shaders 0 and 1);
// none when the shader discards the pixel. (u, v) are the quad's texture coordinates.
std::optional<Texel> imageShader(int32_t index, const FloatImage& image0, const FloatImage& image1, const uint8_t* constants,
    int32_t x, int32_t y, float u, float v);

// Largest difference allowed between the GPU and the reference: two half-float steps at
// the value's magnitude, at least 2e-3.
float tolerance(float expected);

} // namespace ShaderPixelReference
