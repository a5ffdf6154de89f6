#pragma once
// A coloured light on the object: from the front (its inside brightened, a glow around it) or from behind (a rim along its edges).
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct LightFilterShaders;

class LightFilter : public FilterEffect<LightFilter, LightFilterShaders> {
public:
    LightFilter();
    static const EffectKind kind;
    static std::shared_ptr<LightFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
