#pragma once
// Turns the colours of a hue and saturation range into another colour.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ColorChangeShaders;

class ColorChangeFilter : public FilterEffect<ColorChangeFilter, ColorChangeShaders> {
public:
    ColorChangeFilter();
    static const EffectKind kind;
    static std::shared_ptr<ColorChangeShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
