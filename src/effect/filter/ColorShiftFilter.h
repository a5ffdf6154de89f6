#pragma once
// Shifts two of the three colour channels apart, like misregistered print.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ColorShiftFilterShaders;

class ColorShiftFilter : public FilterEffect<ColorShiftFilter, ColorShiftFilterShaders> {
public:
    ColorShiftFilter();
    static const EffectKind kind;
    static std::shared_ptr<ColorShiftFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
