#include "effect/filter/ImageLoop.h"

#include <algorithm>


namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"画像ループ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横回数", 1, 1, 100, 1),
        Items::number(u"縦回数", 1, 1, 100, 1),
        Items::number(u"オフセットX", 0, -10000, 10000, 0.001),
        Items::number(u"オフセットY", 0, -10000, 10000, 0.001),
        Items::check(u"個別オブジェクト", false),
    };
    return table;
}

enum Item { kAcross, kDown, kOffsetX, kOffsetY, kSeparate };

struct LoopConstants {
    float repeatCount[2];
    float offset[2];
};

} // namespace

struct ImageLoopShaders {
    ImageLoopShaders();
    Media::PixelShader loop;
};

ImageLoop::ImageLoop()
    : FilterEffect(kName, kFilter, kVideo, 1, u"配置", itemTable())
{
}

ImageLoopShaders::ImageLoopShaders() { loop.loadEmbedded("image_loop.frag"); }

std::shared_ptr<ImageLoopShaders> ImageLoop::makeCommonResource()
{
    return std::make_shared<ImageLoopShaders>();
}

Media::ResourceBufferPtr ImageLoop::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t a = std::max(roundedNumber(kAcross, section), 1), v = std::max(roundedNumber(kDown, section), 1);
    const float ox = float(number(kOffsetX, section)), oy = float(number(kOffsetY, section));
    const int64_t w = input->getWidth(), h = input->getHeight();
    auto repeat = [&](Media::ResourceBuffer& target, float across, float down) {
        const LoopConstants constants{{across, down}, {ox, oy}};
        FilterPass::draw(shaders().loop, target, input.get(), nullptr, constants, FilterPass::Blend::kCopy,
            FilterPass::kLinearWrap);
    };
    if (!checked(kSeparate)) {
        // One picture, grown evenly, so the centre stays.
        auto result = FilterPass::newBuffer(a * w, v * h);
        repeat(*result, float(a), float(v));
        return result;
    }
    // Every drawing of the object becomes a x v drawings.
    const int32_t count = a * v;
    section.partCount *= count;
    section.part *= count;
    auto tile = FilterPass::newBuffer(w, h);
    repeat(*tile, 1.0f, 1.0f);
    for (int32_t i = 0; i < v; ++i)
        for (int32_t j = 0; j < a; ++j) {
            Render::RenderSection drawing(section);
            drawing.state.x += (float(j) - float(a - 1) * 0.5f) * float(w);
            drawing.state.y += (float(i) - float(v - 1) * 0.5f) * float(h);
            auto picture = drawing.applyFilters(FilterPass::duplicate(*tile), this, &section);
            if (picture)
                drawing.outputVideo(picture.get());
            ++section.part;
        }
    section.split = true;
    section.anchorDraw(int32_t(a * w), int32_t(v * h));
    return nullptr;
}

const EffectKind ImageLoop::kind{61, kName, &registerBuiltin<ImageLoop>};

} // namespace Effect
