#pragma once
// Flips the picture and inverts its luminance, its hue or its transparency.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BasicInvertShaders;

class BasicInvert : public FilterEffect<BasicInvert, BasicInvertShaders> {
public:
    BasicInvert();
    static const EffectKind kind;
    static std::shared_ptr<BasicInvertShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
