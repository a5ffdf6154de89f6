#pragma once
// Shows the picture through a figure, image, scene or named-buffer mask (or hides it there).
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

struct MaskFilterShaders;

class MaskFilter : public FilterEffect<MaskFilter, MaskFilterShaders, MoveXYAnchorEffect> {
public:
    MaskFilter();
    static const EffectKind kind;
    static std::shared_ptr<MaskFilterShaders> makeCommonResource();

    void preInputVideo(Render::RenderSection& section) override;
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
