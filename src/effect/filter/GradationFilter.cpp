#include "effect/filter/GradationFilter.h"

#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/filter/PixelConstantScope.h"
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

// The last shape and blend mode of their lists.
constexpr int32_t kLastShape = 3, kLastMode = 12;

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
    const int32_t mode = selected(kBlendMode);
    const struct {
        float col0[4];
        float col1[4];
        float offset[2];
        float direction[2];
        float range;
        float opacity;
        float pad[2];
    } constants{{col0[0], col0[1], col0[2], col0[3]}, {col1[0], col1[1], col1[2], col1[3]},
        {-(w / 2.0f + float(number(kCenterX, section))), -(h / 2.0f + float(number(kCenterY, section)))},
        {float(std::sin(theta)), float(-std::cos(theta))},
        float(number(kWidth, section)) + (shape == kLinear ? 1.0f : 0.0f), float(number(kLevel, section) / 100.0), {}};
    // The gradient is computed where it is drawn, atop the picture, into a new picture: no
    // gradient image, no copy of the picture to compose with. An unknown shape draws no
    // gradient (col0 alone), an unknown mode composes as the plain one.
    const uint32_t shapeCode = shape >= 0 && shape <= kLastShape ? uint32_t(shape) : kLastShape + 1;
    const uint32_t modeCode = mode >= 0 && mode <= kLastMode ? uint32_t(mode) : kLastMode + 1;
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    PixelConstantScope scope{modeCode | shapeCode << 8};
    FilterPass::draw(shaders().gradient, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind GradationFilter::kind{23, kName, &registerBuiltin<GradationFilter>};

} // namespace Effect
