#pragma once
// The transition from what the layers before it showed just before the object starts (the
// before picture, rendered again at every frame of the object) to what they show now (the
// after picture, already in the frame): thirteen built-in transitions and one wipe per
// entry of the transition list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinEffect.h"
#include "effect/object/LazyShaders.h"
#include "effect/object/OutputShaderEffect.h"
#include "media/PixelShader.h"

namespace Effect {

class SceneChange : public BuiltinEffect<SceneChange>, public OutputShaderEffect {
public:
    // The slice, offset and random-line shaders, made once on the registered default instance.
    struct CommonResource {
        CommonResource();
        Media::PixelShader slice, offset, randomLine;
    };

    // What one transition call works with.
    struct SceneChangeParams {
        SceneChange* effect = nullptr;
        CommonResource* resource = nullptr;
        Media::ResourceBuffer* before = nullptr;
        Media::RenderBuffer* target = nullptr; // holds the after picture
        float t = 0;                           // progress, 0 (before) to 1 (after)
        int32_t angle = 0;
        int32_t divide = 0;
        int32_t blur = 0;
        uint8_t vertical = 0;
        uint8_t reverse = 0;
        uint8_t keepAspect = 0;
    };
    struct SceneChangeDefine;
    using TransitionFunction = std::function<void(SceneChangeParams&, const SceneChangeDefine&)>;
    struct SceneChangeDefine {
        std::u16string name;
        TransitionFunction function;
        uint32_t flags = 0; // the items the transition reads (System::StartupTables::SceneChangeFlag)
    };
    // The built-in transitions in the order of their values.
    static const std::vector<SceneChangeDefine>& defineList();
    // The items a wipe reads: 反転, ぼかし, 縦横比固定.
    static constexpr uint32_t kWipeFlags = 25;

    // The filters the two blur transitions borrow, bound at start-up to the registered
    // default 放射ブラー and ぼかし (they live in a component above this one). Unbound, those
    // transitions fail as a missing default effect does.
    struct BlurFilters {
        // The radial blur about the middle by range percent, keeping the size; the input is read.
        std::function<Media::ResourceBufferPtr(Media::ResourceBuffer&, float)> radialBlur;
        // The blur of the size, aspect 0, edges repeated; the input is consumed.
        std::function<Media::ResourceBufferPtr(Media::ResourceBufferPtr, int32_t)> blur;
    };
    static void setBlurFilters(BlurFilters filters);
    static BlurFilters blurFilters();

    SceneChange();
    void preInputVideo(Render::RenderSection& section) override;
    void controlVideo(Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    void updateItemStates() override;
    void createCommonResource() override;
    void shareResource(const EffectBase& other) override;

    // The before picture of the section's frame rendered again and kept in the section:
    // the layers above none, as they were on the frame before the object starts.
    static void renderBeforePicture(Render::RenderSection& section);
    // A copy of the kept before picture; none, with the warning under the place, when the
    // section holds none or something else.
    static Media::ResourceBufferPtr copyBeforePicture(Render::RenderSection& section, const char* place);

    // The progress at integer frame f of an object over [start, end]: 1 / length on its first
    // frame, 1 on its last, limited to 0..1.
    static float progress(int32_t frame, int32_t start, int32_t end);
    // The offset by which スライド moves the picture of a width x height frame at angle
    // (degrees) and progress t, each rounded half away from zero.
    static std::array<int32_t, 2> slideOffset(int32_t angle, uint32_t width, uint32_t height, float t);
    // The strips of スライス and ランダムライン: the division limited to half the height.
    static int32_t stripCount(int32_t divide, uint32_t height);

    // The wipe with transition entry k (a value of 種類 past the table).
    static void wipe(SceneChangeParams& params, int32_t k);

    static const EffectKind kind;

private:
    CommonResource& shaders() const;
    LazyShaders<CommonResource> resource;
};

} // namespace Effect
