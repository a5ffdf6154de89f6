#pragma once
// Zooms the object: multiplies the placement's zoom factors.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicScale : public BuiltinFilter<BasicScale> {
public:
    BasicScale();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
