#pragma once
// A copy of what the frame holds so far.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FrameLoad : public BuiltinEffect<FrameLoad> {
public:
    FrameLoad();
    static const EffectKind kind;
};

} // namespace Effect
