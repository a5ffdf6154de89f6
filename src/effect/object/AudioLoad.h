#pragma once
// The sound of a media file.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioLoad : public BuiltinEffect<AudioLoad> {
public:
    AudioLoad();
    static const EffectKind kind;
};

} // namespace Effect
