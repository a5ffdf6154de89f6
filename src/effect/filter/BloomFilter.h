#pragma once
// Bright parts shine with four halos of decreasing (or growing) size.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BloomShaders;

class BloomFilter : public FilterEffect<BloomFilter, BloomShaders> {
public:
    BloomFilter();
    static const EffectKind kind;
    static std::shared_ptr<BloomShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

private:
    // How the light is taken from the picture: the bright pass's threshold and gain, and the
    // light colour when one is set.
    struct LightPass {
        float threshold;
        float gain;
        const FilterPass::Color* color;
    };
    // The grown result: the object with the four halos of its light added, the light worked
    // out once and blurred down by halo in one walk of each column, and then across onto the
    // object copied into the result, all four halos together in one walk of each row.
    Media::ResourceBufferPtr addHalos(Media::ResourceBuffer& input, const LightPass& light, int32_t spread,
        const int32_t (&radii)[4]) const;
};

} // namespace Effect
