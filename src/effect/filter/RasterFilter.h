#pragma once
// Shifts each row (or column) sideways by a travelling wave, like a disturbed scan-line picture.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct RasterFilterShaders;

class RasterFilter : public FilterEffect<RasterFilter, RasterFilterShaders> {
public:
    RasterFilter();
    static const EffectKind kind;
    static std::shared_ptr<RasterFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
