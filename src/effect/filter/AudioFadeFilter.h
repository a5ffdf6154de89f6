#pragma once
// Fades the sound in at the object's start and out at its end.
#include "effect/filter/FilterPass.h"
#include "media/AudioBuffer.h"

namespace Effect {

class AudioFadeFilter : public BuiltinEffect<AudioFadeFilter> {
public:
    AudioFadeFilter();
    static const EffectKind kind;

    // The block goes back through out, ramped in place.
    void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer>& in) override;
};

} // namespace Effect
