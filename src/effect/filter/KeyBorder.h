#pragma once
// The neighbourhood sums of the keys' border correction for wide borders: the weights (the
// alpha of a key map or mask) summed over the (2 range + 1)^2 texels around each pixel, in
// a row pass and a column pass into one-channel float buffers, outside texels counting 0.
// Narrow borders are summed texel by texel inside the keys' own shaders.
#include <cstdint>

#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"

namespace Effect::KeyBorder {

// Borders up to this are summed directly.
constexpr int32_t kDirectBorder = 3;

struct Shaders {
    Shaders();
    Media::PixelShader rows, columns;
};

// The sums of the weights' alpha, a new one-channel float buffer of their size.
Media::ResourceBufferPtr sums(Shaders& shaders, Media::ResourceBuffer& weights, int32_t range);

} // namespace Effect::KeyBorder
