#pragma once
// Draws the sound around the current frame as a picture: a waveform, or a spectrum of bars
// (optionally mirrored), in one pixel-shader pass. The sound is an audio file played through
// the media inputs' position machinery, or, without a file, the current scene's own sound of
// the frame, rendered by the audio worker while the other objects are prepared.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "effect/BuiltinEffect.h"
#include "effect/object/InputMovieEffect.h"
#include "effect/object/LazyShaders.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "system/StartupTables.h"

namespace Media {
class AudioBuffer;
}

namespace Effect {

class WaveImageInput : public BuiltinEffect<WaveImageInput>, public InputMovieEffect {
public:
    // The constants of the three shaders, in the layout they read them.
    struct Constants {
        float color[4] = {1, 1, 1, 1};
        int32_t width = 0;
        int32_t height = 0;
        int32_t columns = 0;
        int32_t rows = 0;
        float columnFill = 0.5f;
        float rowFill = 0.5f;
        float gain = 0;
        float unused = 0;
    };
    static_assert(sizeof(Constants) == 48, "three 16-byte rows");

    // The shaders and the constant buffer shared by every instance.
    struct CommonResource {
        CommonResource();
        Media::PixelShader waveform;
        Media::PixelShader spectrum;
        Media::PixelShader mirroredSpectrum;
        Media::ConstantBufferCommon constants{sizeof(Constants)};
        Constants copy; // what the buffer holds
    };

    // A choice of the preset menu: the resolutions, gaps and the two display switches.
    using Preset = System::StartupTables::WaveformPreset;
    static std::span<const Preset> presets();

    // At most this many samples or bands reach the shader.
    static constexpr int32_t kMaxStrip = 8000;

    WaveImageInput();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void preInputVideo(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    void createCommonResource() override;
    void shareResource(const EffectBase& other) override;
    // Whether this instance holds the kind's shaders (tests of the sharing).
    const void* commonResource() const { return resource.identity(); }

    // Sets the preset's six values.
    void applyPreset(const Preset& preset);
    // The menu's choice as an edit (the request's transaction, object and effect): the
    // effect's values go into the open undo step first, and the panes and the object are
    // told of the change. False for an index past the list.
    bool choosePreset(size_t index, const EffectRequest& request);
    // The preset button: a menu of the presets at the cursor; a choice runs choosePreset
    // in an edit transaction of its own, on the scene's focus object.
    void showPresetMenu();
    // That transaction (the menu entry's action).
    void runPresetEdit(size_t index);

    // The constants for a picture of the given data strip width (the audio-free part of a
    // drawing; gaps, resolutions and gain from the items at the section's frame).
    Constants makeConstants(Render::RenderSection& section, bool spectrum, int32_t stripWidth) const;
    // The mono samples of the block, at most kMaxStrip.
    static std::vector<float> waveformStrip(const Media::AudioBuffer& audio);
    // The number of spectrum bands for the items at the section's frame.
    int32_t spectrumBands(Render::RenderSection& section) const;

private:
    std::shared_ptr<Media::AudioBuffer> readSound(Render::RenderSection& section);
    void readFileAudio(std::unique_ptr<Media::AudioBuffer>* out, Render::RenderSection& section);
    CommonResource& shaders() const;

    LazyShaders<CommonResource> resource;
};

} // namespace Effect
