#pragma once
// Shakes the object: a wave, optionally of random strength and of several octaves, added to
// the placement's position. The same object, layer and drawing shake the same way on every
// render.
#include <array>

#include "effect/filter/FilterPass.h"

namespace Effect {

class QuakeFilter : public BuiltinFilter<QuakeFilter> {
public:
    QuakeFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
