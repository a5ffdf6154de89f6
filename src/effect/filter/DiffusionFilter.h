#pragma once
// Lays a lightened, blurred copy over the whole picture.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct DiffusionShaders;

class DiffusionFilter : public FilterEffect<DiffusionFilter, DiffusionShaders> {
public:
    DiffusionFilter();
    static const EffectKind kind;
    static std::shared_ptr<DiffusionShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
