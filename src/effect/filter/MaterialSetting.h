#pragma once
// The glossiness of objects lit under camera control.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MaterialSetting : public BuiltinEffect<MaterialSetting> {
public:
    MaterialSetting();
    static const EffectKind kind;
};

} // namespace Effect
