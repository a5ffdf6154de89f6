#pragma once
// Multiplies the picture's transparency or brightness by a moving noise pattern.
#include <cstdint>
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct NoiseShaders;

class NoiseFilter : public FilterEffect<NoiseFilter, NoiseShaders> {
public:
    NoiseFilter();
    static const EffectKind kind;
    static std::shared_ptr<NoiseShaders> makeCommonResource();

    // The generator state of a seed, before its first step.
    static uint64_t seedState(int64_t seed);

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
