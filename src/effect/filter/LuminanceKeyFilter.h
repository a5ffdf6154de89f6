#pragma once
// Makes dark or bright parts transparent.
#include "effect/BuiltinEffect.h"

namespace Effect {

class LuminanceKeyFilter : public BuiltinEffect<LuminanceKeyFilter> {
public:
    LuminanceKeyFilter();
    static const EffectKind kind;
};

} // namespace Effect
