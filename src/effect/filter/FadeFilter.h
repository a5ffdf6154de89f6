#pragma once
// Fades the object's opacity in at its start and out at its end.
#include "effect/filter/FilterPass.h"

namespace Effect {

class FadeFilter : public BuiltinFilter<FadeFilter> {
public:
    FadeFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
