#include "effect/filter/FlashFilter.h"

#include <algorithm>

#include "effect/ChoiceLists.h"
#include "effect/filter/BlurFilter.h"
#include "effect/filter/PixelConstantScope.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"閃光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"X", 0, -2000, 2000, 0.1),
        Items::number(u"Y", 0, -2000, 2000, 0.1),
        Items::select(u"合成モード", &ChoiceLists::flashMode(), 0),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kLevel, kX, kY, kMode, kColor, kFixed };
enum Mode { kFront = 0, kBehind = 1, kLightOnly = 2 };

// How far the rays reach: the radial blur's range.
constexpr float kReach = 75.0f;

// The constants of the flash's pass (flash.glsl).
struct LightConstants {
    float center[2];
    float offset[2];
    int32_t sampleNum;
    float sampleStep;
    float keep;
    float level;
    int32_t inputOffset[2];
    float pad[2]; // the tint starts a 16-byte row
    float tint[3];
    float end;
};

} // namespace

struct FlashShaders {
    FlashShaders() { light.loadEmbedded("flash.frag"); }
    Media::PixelShader light;
};

std::shared_ptr<FlashShaders> FlashFilter::makeCommonResource()
{
    return std::make_shared<FlashShaders>();
}

FlashFilter::FlashFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

// The rays are the radial blur of the object (range 75 about X, Y), tinted and scaled by the
// strength, with the object drawn in front of or behind them: one pass over the grown picture.
Media::ResourceBufferPtr FlashFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const auto g = BlurFilter::radialGeometry(input->getWidth(), input->getHeight(), kReach,
        float(number(kX, section)), float(number(kY, section)), checked(kFixed));
    section.state.centreX += g.correctionX;
    section.state.centreY += g.correctionY;
    const int64_t width = g.right - g.left, height = g.bottom - g.top;
    // Modes other than in front and behind draw the rays alone.
    int32_t mode = selected(kMode);
    if (mode != kFront && mode != kBehind)
        mode = kLightOnly;
    // Where the input's top-left corner lies in the light, negated.
    const int32_t o = FilterPass::rounded(double(int64_t(input->getWidth()) - width) * 0.5 - g.correctionX);
    const int32_t p = FilterPass::rounded(double(int64_t(input->getHeight()) - height) * 0.5 - g.correctionY);
    LightConstants c{{g.centerX, g.centerY}, {float(g.left), float(g.top)}, g.samples, g.sampleStep, 1.0f,
        std::min(float(number(kLevel, section) / 100.0), 1.0f), {o, p}, {0, 0}, {0, 0, 0}, 0};
    // With a colour the light takes it, keeping its alpha.
    FilterPass::Color tint;
    if (color(kColor, section, tint)) {
        c.keep = 0.0f;
        std::copy_n(tint.begin(), 3, c.tint);
    }
    auto light = Media::ResourceBuffer::createForFullDraw(uint32_t(width), uint32_t(height));
    // The composition is the pass's pixel constant: the other modes compile away.
    PixelConstantScope scope{uint32_t(mode)};
    FilterPass::draw(shaders().light, *light, input.get(), nullptr, c);
    return light;
}

const EffectKind FlashFilter::kind{38, kName, &registerBuiltin<FlashFilter>};

} // namespace Effect
