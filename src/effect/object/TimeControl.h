#pragma once
// Remaps the time of the layers below it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class TimeControl : public BuiltinEffect<TimeControl> {
public:
    TimeControl();
    // An untouched time control plays its layers at normal speed: the position runs from
    // 0 at the start to 100 at the end.
    void initDefaults() override;
    static const EffectKind kind;
};

} // namespace Effect
