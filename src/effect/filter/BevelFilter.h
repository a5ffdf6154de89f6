#pragma once
// Raises the object by lightening the edges on one side of its shape and darkening the other.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BevelFilterShaders;

class BevelFilter : public FilterEffect<BevelFilter, BevelFilterShaders> {
public:
    BevelFilter();
    static const EffectKind kind;
    static std::shared_ptr<BevelFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
