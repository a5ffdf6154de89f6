#pragma once
// Draws the object's picture into the frame with position, rotation, zoom and blend mode.
#include "effect/BuiltinEffect.h"

namespace Effect {

class VideoOutput : public BuiltinEffect<VideoOutput> {
public:
    VideoOutput();
    static const EffectKind kind;
};

} // namespace Effect
