#pragma once
// Keeps a fan-shaped sector of the picture.
#include <cstdint>
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/MaskPass.h"
#include "media/ResourceBuffer.h"

namespace Effect {

class AngleClipFilter : public MaskClipEffect<AngleClipFilter, MoveXYAnchorEffect> {
public:
    AngleClipFilter();
    static const EffectKind kind;

    // Masks the object's picture in place with the items' values.
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override;

    // Makes the fan of range degrees from the base ray (base 0 points left, 90 up; it turns
    // clockwise) around the buffer's middle plus (centerX, centerY) transparent, in place,
    // with edges fading over blur + 1 pixels. A negative range turns the other way; a range
    // of 0 changes nothing, 360 or more clears the buffer. centerOnBase centres the fan on
    // the base ray.
    void clip(Media::ResourceBuffer& buffer, float base, float range, float centerX, float centerY, int32_t blur,
        bool centerOnBase) const;

    static constexpr const char* kMaskShaders[2] = {"angle_clip_0.frag", "angle_clip_1.frag"};
    static constexpr uint32_t kMaskConstantBytes = 48;
};

} // namespace Effect
