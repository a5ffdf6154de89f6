#pragma once
// Lays a colour gradient over the picture, blended by one of the blend modes.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

struct GradationShaders;

class GradationFilter : public FilterEffect<GradationFilter, GradationShaders, MoveXYAnchorEffect> {
public:
    GradationFilter();
    static const EffectKind kind;
    static std::shared_ptr<GradationShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
