/*
 * Draws the picture through one shader pass that displaces it along rings around a movable centre.
 * process turns the current parameter values and the time from FilterTime::sinceStart into one
 * constant block, then draws into a new buffer of the input's size, so the picture does not grow.
 * The shader sits in the common resource that makeCommonResource creates.
 */
#include "effect/filter/RippleFilter.h"

#include "effect/EffectItemInteger.h"
#include "effect/filter/FilterTime.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"波紋";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"幅", 30, 1, 400, 0.1),
        Items::number(u"高さ", 15, -400, 400, 0.1),
        Items::number(u"速度", 150, -2000, 2000, 0.1),
        Items::integer(u"波紋数", 0, 0, 100),
        Items::integer(u"波紋間隔", 0, 0, 100),
        Items::integer(u"増幅減衰回数", 0, -100, 100),
    };
    return table;
}

// Each value is the index of a row in itemTable, the group row included, so the two lists must
// change together.
enum Item { kCentreX, kCentreY, kGroup, kWidth, kHeight, kSpeed, kCount, kInterval, kAmplifier };

struct RippleConstants {
    float center[2];
    float multiply[2];
    float offset;
    int32_t rippleNum;
    int32_t interval;
    int32_t amplifier;
};

} // namespace

struct RippleFilterShaders {
    RippleFilterShaders() { ripple.loadEmbedded("ripple.frag"); }
    Media::PixelShader ripple;
};

std::shared_ptr<RippleFilterShaders> RippleFilter::makeCommonResource()
{
    return std::make_shared<RippleFilterShaders>();
}

RippleFilter::RippleFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

Media::ResourceBufferPtr RippleFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float w = float(input->getWidth()), h = float(input->getHeight());
    // A stored interval of 0 gives a step of 1, which keeps the products below from vanishing:
    // interval 3 with count 5 gives 4 and 20.
    const int32_t interval = table.integer(kInterval).value + 1;
    // Width 30 and height 15 give a multiply of 1/60 and 7.5; the row's minimum width of 1 keeps
    // the divisor above zero.
    const RippleConstants constants{
        {w * 0.5f + float(number(kCentreX, section)), h * 0.5f + float(number(kCentreY, section))},
        {float(1.0 / (number(kWidth, section) * 2)), float(number(kHeight, section) * 0.5)},
        float(FilterTime::sinceStart(section) * number(kSpeed, section)), interval * table.integer(kCount).value,
        interval, interval * table.integer(kAmplifier).value};
    auto result = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().ripple, *result, input.get(), nullptr, constants, FilterPass::Blend::kCopy,
        FilterPass::kLinearBorder);
    return result;
}

const EffectKind RippleFilter::kind{50, kName, &registerBuiltin<RippleFilter>};

} // namespace Effect
