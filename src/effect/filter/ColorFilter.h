/*
 * Declares a colour correction that draws its input through one shader into a new picture of the
 * same size; the shader holder stays opaque here.
 */
#pragma once
// Brightness, contrast, hue, luminance and saturation.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ColorFilterShaders;

class ColorFilter : public FilterEffect<ColorFilter, ColorFilterShaders> {
public:
    ColorFilter();
    static const EffectKind kind;
    static std::shared_ptr<ColorFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
