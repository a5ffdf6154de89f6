#pragma once
// Scales the picture by a factor or to a size in pixels, averaging when it shrinks.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct ResizeFilterShaders;

class ResizeFilter : public FilterEffect<ResizeFilter, ResizeFilterShaders> {
public:
    ResizeFilter();
    static const EffectKind kind;
    static std::shared_ptr<ResizeFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
