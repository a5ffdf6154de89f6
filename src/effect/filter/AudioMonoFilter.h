#pragma once
// Mixes both channels of the sound into one signal on both sides.
#include "effect/filter/FilterPass.h"
#include "media/AudioBuffer.h"

namespace Effect {

class AudioMonoFilter : public BuiltinEffect<AudioMonoFilter> {
public:
    AudioMonoFilter();
    static const EffectKind kind;

    // The block goes back through out, mixed in place.
    void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer>& in) override;
};

} // namespace Effect
