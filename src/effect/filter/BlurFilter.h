#pragma once
// Radial blur about a centre. Its blur serves the flash filter and the radial blur scene
// change on the registered default instance.
#include <array>
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BlurShaders;

class BlurFilter : public FilterEffect<BlurFilter, BlurShaders> {
public:
    BlurFilter();
    static const EffectKind kind;
    static std::shared_ptr<BlurShaders> makeCommonResource();

    // Smears every pixel towards the centre (x, y from the picture's middle) by range
    // percent of its distance. Not fixed, the picture grows to hold what is smeared outward
    // (at most 16384 a side) and centreOffset (cx, cy) is corrected so that the input stays
    // in place. Range 0 gives a copy. The input is read, not consumed.
    Media::ResourceBufferPtr radialBlur(Media::ResourceBuffer& input, std::array<float, 2>& centreOffset, float range,
        float x, float y, bool fixedSize) const;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
