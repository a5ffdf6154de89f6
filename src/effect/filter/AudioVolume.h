#pragma once
// Volume and balance of the sound, as gains the section carries to the mix.
#include "effect/filter/FilterPass.h"
#include "media/AudioBuffer.h"

namespace Effect {

class AudioVolume : public BuiltinEffect<AudioVolume> {
public:
    AudioVolume();
    static const EffectKind kind;

    // The block goes back through out, its samples untouched.
    void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer>& in) override;
};

} // namespace Effect
