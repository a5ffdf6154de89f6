#pragma once
// Bright parts shine with four halos of decreasing (or growing) size.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BloomFilter : public BuiltinFilter<BloomFilter> {
public:
    BloomFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
