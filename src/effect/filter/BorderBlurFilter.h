#pragma once
// Fades the picture towards its rectangular edges, or softens the edge of its opaque area.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BorderBlurFilterShaders;

class BorderBlurFilter : public FilterEffect<BorderBlurFilter, BorderBlurFilterShaders> {
public:
    BorderBlurFilter();
    static const EffectKind kind;
    static std::shared_ptr<BorderBlurFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
