/*
 * Declares an audio input effect made of two bases, one bringing the parameter table and the other
 * working on items of that table.
 */
#pragma once
// The sound of a media file.
#include "effect/BuiltinEffect.h"
#include "effect/object/InputMultiTrackMovieEffect.h"

namespace Effect {

// The order of the bases matters: they are built in this order, and the second one's constructor
// arguments come from the first one's table.
class AudioLoad : public BuiltinEffect<AudioLoad>, public InputMultiTrackMovieEffect {
public:
    AudioLoad();
    static const EffectKind kind;

    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section) override;
    void preInputAudio(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    std::shared_ptr<Media::WaveformBuffer> getWaveform() const override;
    float getWaveformPosition(Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    void updateItemStates() override;
};

} // namespace Effect
