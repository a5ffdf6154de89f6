#pragma once
// Draws the object's picture into the frame with position, rotation, zoom and blend mode.
#include "effect/object/BasicOutput.h"

namespace Effect {

class VideoOutput : public BasicOutput {
public:
    VideoOutput();
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<VideoOutput>(); }
    static const EffectKind kind;
};

} // namespace Effect
