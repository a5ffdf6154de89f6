#pragma once
// Scales the picture by a factor or to a size in pixels, averaging when it shrinks.
#include "effect/filter/FilterPass.h"

namespace Effect {

class ResizeFilter : public BuiltinFilter<ResizeFilter> {
public:
    ResizeFilter();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
