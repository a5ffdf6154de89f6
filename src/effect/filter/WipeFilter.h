#pragma once
// Reveals the object at its start and hides it at its end through a transition mask.
#include "effect/filter/FilterPass.h"

namespace Effect {

class WipeFilter : public BuiltinFilter<WipeFilter> {
public:
    WipeFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
