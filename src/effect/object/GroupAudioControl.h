#pragma once
// Sets volume and balance of the sound of the layers below it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GroupAudioControl : public BuiltinEffect<GroupAudioControl> {
public:
    GroupAudioControl();
    static const EffectKind kind;
};

} // namespace Effect
