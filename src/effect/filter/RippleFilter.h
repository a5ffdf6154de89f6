#pragma once
// Pushes pixels in and out along circles spreading from a centre, like ripples on water.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

struct RippleFilterShaders;

class RippleFilter : public FilterEffect<RippleFilter, RippleFilterShaders, MoveXYAnchorEffect> {
public:
    RippleFilter();
    static const EffectKind kind;
    static std::shared_ptr<RippleFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
