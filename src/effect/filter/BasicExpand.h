#pragma once
// Enlarges the picture by margins, transparent or repeating its border pixels.
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicExpand : public BuiltinFilter<BasicExpand> {
public:
    BasicExpand();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
