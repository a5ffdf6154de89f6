#include "effect/filter/FlashFilter.h"

#include <array>
#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/filter/BlurFilter.h"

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

} // namespace

FlashFilter::FlashFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr FlashFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    auto* service = EffectService::get();
    if (!service)
        throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found");
    const auto radial = service->getDefaultEffect<BlurFilter>(u"放射ブラー");
    std::array<float, 2> pair{0, 0};
    auto light = radial->radialBlur(*input, pair, kReach, float(number(kX, section)), float(number(kY, section)),
        checked(kFixed));
    section.state.centreX += pair[0];
    section.state.centreY += pair[1];
    // Where the input's top-left corner lies in the light, negated.
    const int32_t o = FilterPass::rounded(double(int64_t(input->getWidth()) - int64_t(light->getWidth())) * 0.5 - pair[0]);
    const int32_t p = FilterPass::rounded(double(int64_t(input->getHeight()) - int64_t(light->getHeight())) * 0.5 - pair[1]);
    FilterPass::Color tint;
    if (color(kColor, section, tint))
        FilterPass::fill(*light, {tint[0], tint[1], tint[2], 1.0f}, FilterPass::Blend::kRecolour);
    const float level = float(number(kLevel, section) / 100.0);
    if (level < 1.0f)
        FilterPass::fill(*light, {0, 0, 0, level}, FilterPass::Blend::kMultiplyBySourceAlpha);
    const int32_t mode = selected(kMode);
    if (mode == kFront)
        FilterPass::offsetCopy(*light, *input, o, p, FilterPass::Blend::kAddColourUnionAlpha);
    else if (mode == kBehind)
        FilterPass::offsetCopy(*light, *input, o, p, FilterPass::Blend::kOver);
    return light;
}

const EffectKind FlashFilter::kind{38, kName, &registerBuiltin<FlashFilter>};

} // namespace Effect
