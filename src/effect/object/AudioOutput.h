#pragma once
// Mixes the object's sound into the scene with volume and balance.
#include "effect/BuiltinEffect.h"
#include "effect/object/OutputAudioEffect.h"

namespace Effect {

class AudioOutput : public BuiltinEffect<AudioOutput>, public OutputAudioEffect {
public:
    AudioOutput();
    // The gains of the section times the volume, the balance taken from one side; then the mix.
    void outputAudio(Render::RenderSection& section, Media::AudioBuffer& output,
        std::unique_ptr<Media::AudioBuffer>& input) override;
    static const EffectKind kind;
};

} // namespace Effect
