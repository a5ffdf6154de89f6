#pragma once
// Rebuilds one field of an interlaced picture from the other, or blends the fields.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct DeinterlaceFilterShaders;

class DeinterlaceFilter : public FilterEffect<DeinterlaceFilter, DeinterlaceFilterShaders> {
public:
    DeinterlaceFilter();
    static const EffectKind kind;
    static std::shared_ptr<DeinterlaceFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
