#pragma once
// Moves the object: adds its X, Y and Z to the placement the object's output draws with.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicMove : public BuiltinFilter<BasicMove> {
public:
    BasicMove();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
