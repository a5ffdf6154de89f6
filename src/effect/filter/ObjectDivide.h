#pragma once
// Splits the object into a grid of tiles, each drawn as an object of its own.
#include "effect/filter/FilterPass.h"

namespace Effect {

class ObjectDivide : public BuiltinFilter<ObjectDivide> {
public:
    ObjectDivide();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
