#pragma once
// Draws a frame line around the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FrameLineFilter : public BuiltinEffect<FrameLineFilter> {
public:
    FrameLineFilter();
    static const EffectKind kind;
};

} // namespace Effect
