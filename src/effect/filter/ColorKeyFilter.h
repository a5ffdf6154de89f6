#pragma once
// Makes the pixels within a luminance and colour-difference box around a key colour transparent.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ColorKeyShaders;

class ColorKeyFilter : public FilterEffect<ColorKeyFilter, ColorKeyShaders> {
public:
    ColorKeyFilter();
    static const EffectKind kind;
    static std::shared_ptr<ColorKeyShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
