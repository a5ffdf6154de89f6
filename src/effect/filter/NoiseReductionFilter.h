#pragma once
// Smooths small colour differences between neighbours while keeping edges.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct NoiseReductionFilterShaders;

class NoiseReductionFilter : public FilterEffect<NoiseReductionFilter, NoiseReductionFilterShaders> {
public:
    NoiseReductionFilter();
    static const EffectKind kind;
    static std::shared_ptr<NoiseReductionFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
