#pragma once
// Radial blur about a centre. Its blur serves the flash filter and the radial blur scene
// change on the registered default instance.
#include <array>
#include <cstdint>
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BlurShaders;

class BlurFilter : public FilterEffect<BlurFilter, BlurShaders> {
public:
    BlurFilter();
    static const EffectKind kind;
    static std::shared_ptr<BlurShaders> makeCommonResource();

    // Where the radial blur of a width x height picture reaches: the centre (x, y from the
    // picture's middle) in input pixels, the target's bounds in input pixels, the samples a
    // pixel and their spacing, and what the caller's centre offsets gain.
    struct RadialGeometry {
        float centerX, centerY;
        int64_t left, top, right, bottom;
        int32_t samples;
        float sampleStep;
        float correctionX, correctionY;
    };
    static RadialGeometry radialGeometry(uint32_t width, uint32_t height, float range, float x, float y,
        bool fixedSize);

    // Smears every pixel towards the centre (x, y from the picture's middle) by range
    // percent of its distance. Not fixed, the picture grows to hold what is smeared outward
    // (at most 16384 a side) and centreOffset (cx, cy) is corrected so that the input stays
    // in place. Range 0 gives a copy. The input is read, not consumed.
    Media::ResourceBufferPtr radialBlur(Media::ResourceBuffer& input, std::array<float, 2>& centreOffset, float range,
        float x, float y, bool fixedSize) const;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
