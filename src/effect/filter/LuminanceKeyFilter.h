#pragma once
// Makes dark, bright, near or distant luminances transparent.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct LuminanceKeyShaders;

class LuminanceKeyFilter : public FilterEffect<LuminanceKeyFilter, LuminanceKeyShaders> {
public:
    LuminanceKeyFilter();
    static const EffectKind kind;
    static std::shared_ptr<LuminanceKeyShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
