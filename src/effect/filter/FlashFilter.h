#pragma once
// Rays of light thrown out of the object by a radial blur of its own picture.
#include "effect/filter/FilterPass.h"

namespace Effect {

class FlashFilter : public BuiltinFilter<FlashFilter> {
public:
    FlashFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
