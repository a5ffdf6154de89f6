#pragma once
// A copy of the sound mixed so far.
#include "effect/BuiltinEffect.h"

namespace Effect {

class AudioBufferLoad : public BuiltinEffect<AudioBufferLoad> {
public:
    AudioBufferLoad();
    static const EffectKind kind;

    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section) override;
};

} // namespace Effect
