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
    // The grown result: the object with the four halos of the light added, each blurred
    // down on its own and then, all four together, across into the result.
    Media::ResourceBufferPtr addHalos(Media::ResourceBuffer& input, Media::ResourceBuffer& light, int32_t spread,
        const int32_t (&radii)[4]) const;
};

} // namespace Effect
