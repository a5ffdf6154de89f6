#pragma once
// Rays of light thrown out of the object by a radial blur of its own picture.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct FlashShaders;

class FlashFilter : public FilterEffect<FlashFilter, FlashShaders> {
public:
    FlashFilter();
    static const EffectKind kind;
    static std::shared_ptr<FlashShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
