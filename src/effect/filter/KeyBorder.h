#pragma once
// The keys' weights (0 removes a pixel, 1 keeps it) and the neighbourhood sums of their
// border correction for wide borders: the weights summed over the (2 range + 1)^2 texels
// around each pixel, in a row pass and a column pass, outside texels counting 0. Narrow
// borders are summed inside the pass that applies the weights, which reads them packed
// two by one into a half-width picture (key_weights.glsl, key_border.glsl).
#include <cstdint>

#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"

namespace Effect::KeyBorder {

// Borders up to this are summed directly.
constexpr int32_t kDirectBorder = 3;

// Weights summed for wide borders are one 32-bit float channel, in which sums of whole
// weights stay exact.
constexpr int kWeightFormat = 41;

// The pixel constant of the keys' applying passes: the border range in the low bits, and
// this bit when the pass must measure each pixel's colour distance for a correction.
constexpr uint32_t kCorrectionBit = 16;
// And this bit when the pass measures each pixel's own weight (no border) instead of reading
// the packed weights.
constexpr uint32_t kMeasuredBit = 32;

// A weight buffer for a pass that writes every texel of it (not cleared first).
Media::ResourceBufferPtr newWeights(uint32_t width, uint32_t height);
// The same for the weights of a width x height picture packed two by one (key_packing.glsl):
// half its width, rounded up, its height, and a frame of kPackedApronX texels left and
// right and kPackedApronY rows above and below, in one 32-bit float channel holding two
// weights of 4095 steps each (the weights of a mask, 0 and 1, exactly). One channel rather
// than four packed 2 x 2: a software device loads a texel channel by channel, and the passes
// that apply the weights then take about a third less time.
constexpr uint32_t kPackedApronX = 2, kPackedApronY = 4;
constexpr int kPackedWeightFormat = kWeightFormat;
Media::ResourceBufferPtr newPackedWeights(uint32_t width, uint32_t height);

struct Shaders {
    Shaders();
    Media::PixelShader rows, columns, apply;
};

// A new picture: the picture multiplied by the packed weights of its pixels, each
// border-corrected over its (2 range + 1)^2 neighbourhood (range at most kDirectBorder; 0
// takes them as they are); a pixel whose own weight is below 0.001 vanishes.
Media::ResourceBufferPtr multiply(Shaders& shaders, Media::ResourceBuffer& picture, Media::ResourceBuffer& weights,
    int32_t range);

// The sums of the weights, a new weight-format buffer of their size.
Media::ResourceBufferPtr sums(Shaders& shaders, Media::ResourceBuffer& weights, int32_t range);

} // namespace Effect::KeyBorder
