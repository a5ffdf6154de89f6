#include "effect/filter/GradationFilter.h"

#include <cmath>

#include "effect/ChoiceLists.h"
#include "resource/ResourceService.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グラデーション";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(1, 2),
        Items::number(u"角度", 0, -3600, 3600, 0.01),
        Items::number(u"幅", 100, 0, 2000, 1),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
        Items::select(u"形状", &ChoiceLists::gradationShape(), 0),
        Items::colorOptional(u"開始色", 0xffffff),
        Items::colorOptional(u"終了色", 0x000000),
    };
    return table;
}

enum Item { kLevel, kCenterX, kCenterY, kGroup, kAngle, kWidth, kBlendMode, kShape, kStartColor, kEndColor };

constexpr int32_t kLinear = 0;

// Shared passes of the image set: the alpha-scaled copy and the blend-mode composition.
constexpr size_t kAlphaCopyShader = 9;
constexpr size_t kBlendModeShader = 24;

} // namespace

struct GradationShaders {
    GradationShaders() { gradient.loadEmbedded("gradation.frag"); }
    Media::PixelShader gradient;
};

std::shared_ptr<GradationShaders> GradationFilter::makeCommonResource()
{
    return std::make_shared<GradationShaders>();
}

GradationFilter::GradationFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

Media::ResourceBufferPtr GradationFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    // An unset colour is transparent: the gradient fades the other colour out.
    FilterPass::Color col0{0, 0, 0, 0}, col1{0, 0, 0, 0};
    color(kStartColor, section, col0);
    color(kEndColor, section, col1);
    const float w = float(input->getWidth()), h = float(input->getHeight());
    const double theta = number(kAngle, section) * (M_PI / 180.0);
    const int32_t shape = selected(kShape);
    struct {
        float col0[4];
        float col1[4];
        float offset[2];
        float direction[2];
        float range;
        int32_t type;
        float pad[2];
    } constants{{col0[0], col0[1], col0[2], col0[3]}, {col1[0], col1[1], col1[2], col1[3]},
        {-(w / 2.0f + float(number(kCenterX, section))), -(h / 2.0f + float(number(kCenterY, section)))},
        {float(std::sin(theta)), float(-std::cos(theta))},
        float(number(kWidth, section)) + (shape == kLinear ? 1.0f : 0.0f), shape, {}};
    auto gradient = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().gradient, *gradient, nullptr, nullptr, constants);

    // Drawn atop: the picture's alpha stays, transparent areas stay transparent.
    const float opacity = float(number(kLevel, section) / 100.0);
    auto& images = Resource::ResourceService::Get().shaders();
    const int32_t mode = selected(kBlendMode);
    if (mode == 0) {
        const struct {
            float alpha;
            float pad[3];
        } scale{opacity, {}};
        FilterPass::draw(images.image(kAlphaCopyShader), *input, gradient.get(), nullptr, scale,
            FilterPass::Blend::kAtop);
        return input;
    }
    auto copy = FilterPass::duplicate(*input);
    const struct {
        int32_t blend;
        float alpha;
        float pad[2];
    } blend{mode, opacity, {}};
    FilterPass::draw(images.image(kBlendModeShader), *input, gradient.get(), copy.get(), blend,
        FilterPass::Blend::kAtop);
    return input;
}

const EffectKind GradationFilter::kind{23, kName, &registerBuiltin<GradationFilter>};

} // namespace Effect
