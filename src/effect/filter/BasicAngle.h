#pragma once
// Turns the object: adds to the placement's rotations.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicAngle : public BuiltinFilter<BasicAngle> {
public:
    BasicAngle();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
