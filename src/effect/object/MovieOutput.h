#pragma once
// Draws the picture and plays the sound of a video object.
#include "effect/object/BasicOutput.h"
#include "effect/object/OutputAudioEffect.h"

namespace Effect {

class MovieOutput : public BasicOutput, public OutputAudioEffect {
public:
    MovieOutput();
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<MovieOutput>(); }
    // The gains of the section times the volume; then the mix.
    void outputAudio(Render::RenderSection& section, Media::AudioBuffer& output,
        std::unique_ptr<Media::AudioBuffer>& input) override;
    static const EffectKind kind;
};

} // namespace Effect
