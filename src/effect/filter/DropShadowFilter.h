#pragma once
// A blurred, coloured copy of the silhouette behind the object, in its picture or drawn apart.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct DropShadowFilterShaders;

class DropShadowFilter : public FilterEffect<DropShadowFilter, DropShadowFilterShaders> {
public:
    DropShadowFilter();
    static const EffectKind kind;
    static std::shared_ptr<DropShadowFilterShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
