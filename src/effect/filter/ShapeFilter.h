#pragma once
// Sharpens by unsharp masking with the box blur.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ShapeFilterShaders;

class ShapeFilter : public FilterEffect<ShapeFilter, ShapeFilterShaders> {
public:
    ShapeFilter();
    static const EffectKind kind;
    static std::shared_ptr<ShapeFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
