#pragma once
// Cuts the picture along a straight line.
#include <cstdint>
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/MaskPass.h"
#include "media/ResourceBuffer.h"

namespace Effect {

class LineClipFilter : public MaskClipEffect<LineClipFilter, MoveXYAnchorEffect> {
public:
    LineClipFilter();
    static const EffectKind kind;

    // Masks the object's picture in place with the items' values.
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override;

    // Masks the buffer in place along a line at angle degrees through the buffer's middle
    // plus (centerX, centerY): width 0 keeps the side the line's normal points to (angle 0
    // the upper side), a positive width keeps a band of that width around the line, a
    // negative one removes it. The edge fades over blur + 1 pixels.
    void clip(Media::ResourceBuffer& buffer, float angle, int32_t width, float centerX, float centerY,
        int32_t blur) const;

    static constexpr const char* kMaskShaders[2] = {"line_clip_0.frag", "line_clip_1.frag"};
    static constexpr uint32_t kMaskConstantBytes = 32;
};

} // namespace Effect
