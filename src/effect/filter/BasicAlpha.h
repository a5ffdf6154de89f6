#pragma once
// Makes the object transparent: multiplies the placement's opacity.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicAlpha : public BuiltinFilter<BasicAlpha> {
public:
    BasicAlpha();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
