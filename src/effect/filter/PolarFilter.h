#pragma once
// Wraps the picture around a centre: its rows become circles and its columns rays, optionally twisted.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct PolarFilterShaders;

class PolarFilter : public FilterEffect<PolarFilter, PolarFilterShaders> {
public:
    PolarFilter();
    static const EffectKind kind;
    static std::shared_ptr<PolarFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
