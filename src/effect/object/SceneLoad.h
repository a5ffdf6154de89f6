#pragma once
// Another scene of the project, played as a source.
#include "effect/BuiltinEffect.h"

namespace Effect {

class SceneLoad : public BuiltinEffect<SceneLoad> {
public:
    SceneLoad();
    static const EffectKind kind;
};

} // namespace Effect
