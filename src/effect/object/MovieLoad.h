#pragma once
// The pictures and sound of a video file, played over the object's length.
#include "effect/BuiltinEffect.h"
#include "effect/object/InputMultiTrackMovieEffect.h"

namespace Effect {

class EffectItemYUV;

class MovieLoad : public BuiltinEffect<MovieLoad>, public InputMultiTrackMovieEffect {
public:
    MovieLoad();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void preInputVideo(Render::RenderSection& section) override;
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section) override;
    void preInputAudio(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    int32_t getSeparateAudioInfo(int32_t which) const override;
    std::shared_ptr<Media::WaveformBuffer> getWaveform() const override;
    float getWaveformPosition(Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    void updateItemStates() override;

    // The "YUVの設定" button is offered: the file's frames are YUY2 or YC48.
    bool offersYuvSetting();

    EffectItemInteger& hasSoundItem;
    EffectItemYUV& yuvItem;
};

} // namespace Effect
