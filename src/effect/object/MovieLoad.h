#pragma once
// The pictures and sound of a video file, played over the object's length.
#include <string>
#include <vector>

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

    // The "YUVの設定" menu of the file control's extra button: offered when the file's
    // frames are YUY2 or YC48 and the focused object of the current scene takes pictures
    // from an input like this one.
    struct YuvMenuEntry {
        std::u16string text;
        bool checked = false;
    };
    struct YuvMenu {
        std::u16string colorSpaceTitle; // "YUV色空間": "自動", then the loaded tables
        std::vector<YuvMenuEntry> colorSpaces;
        std::u16string rangeTitle;      // "YUVレンジ": "Limited", "Full"; greyed and empty for YC48
        std::vector<YuvMenuEntry> ranges;
        bool rangeEnabled = false;
    };
    bool offersYuvSetting();
    YuvMenu getYuvMenu();
    // A choice of the menu, made in an edit transaction while this effect belongs to the
    // focused object of the current scene; false when it does not.
    bool chooseYuvColorSpace(int32_t index);
    bool chooseYuvRange(int32_t range);

    EffectItemInteger& hasSoundItem;
    EffectItemYUV& yuvItem;

private:
    template <class F>
    bool editYuv(F&& change);
};

} // namespace Effect
