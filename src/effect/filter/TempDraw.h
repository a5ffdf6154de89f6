#pragma once
// Draws the object into a frame-sized picture so that the filters after it act on the drawn result.
#include "effect/BuiltinEffect.h"

namespace Effect {

class TempDraw : public BuiltinEffect<TempDraw> {
public:
    TempDraw();
    static const EffectKind kind;
};

} // namespace Effect
