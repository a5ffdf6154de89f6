#pragma once
// Applies the filter objects on the layers below it to the frame drawn so far, and lets the
// result show only inside (or outside) a mask.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

struct PartEffectShaders;

class PartEffect : public FilterEffect<PartEffect, PartEffectShaders, MoveXYAnchorEffect> {
public:
    PartEffect();
    static const EffectKind kind;
    static std::shared_ptr<PartEffectShaders> makeCommonResource();

    void preInputVideo(Render::RenderSection& section) override;
    void controlVideo(Render::RenderSection& section) override;
    // The section's drawing state with position and centre at 0: the filters' own moves
    // are what place the result.
    OutputView getOutputView(Render::RenderSection& section) override;
    // The mask's position handles; the background covers the whole frame and has none.
    void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t width,
        int32_t height) override;

    // A control effect is never handed a picture; one passes through unchanged.
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection&) { return input; }

    // Tests take the path of devices without dual-source blending.
    static void forceTwoTexturePass(bool force);
};

} // namespace Effect
