/*
 * Blurs a picture along a straight line in one shader draw. process reads the settings for the
 * section and hands them to directionalBlur, which sizes a new target from range and angle and has
 * FilterPass::lineGather fill it from the input. The shader is loaded once, when the common
 * resource is built.
 */
#include "effect/filter/BlurDirectionFilter.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"方向ブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 20, 0, 1000, 1),
        Items::number(u"角度", 50, -3600, 3600, 0.01),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

// The values index the rows of itemTable, so the two must keep the same order.
enum Item { kRange, kAngle, kFixed };

} // namespace

struct BlurDirectionShaders {
    BlurDirectionShaders() { gather.loadEmbedded("direction_blur.frag"); }
    Media::PixelShader gather;
};

std::shared_ptr<BlurDirectionShaders> BlurDirectionFilter::makeCommonResource()
{
    return std::make_shared<BlurDirectionShaders>();
}

BlurDirectionFilter::BlurDirectionFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

Media::ResourceBufferPtr BlurDirectionFilter::directionalBlur(Media::ResourceBuffer& input, float range, float angle,
    float stepRatio, bool fixedSize) const
{
    if (range <= 0.0f)
        return FilterPass::duplicate(input);
    const float theta = angle * FilterPass::kRadian;
    const int64_t w = input.getWidth(), h = input.getHeight();
    // Growth is rounded up for one side and then doubled, so it is equal on both. Range 20 at
    // angle 50 reaches 15.3 across and 12.9 down, which makes the target 32 wider and 26 taller.
    // stepRatio plays no part in the size.
    const int64_t tw = fixedSize ? w : w + 2 * int64_t(std::ceil(std::fabs(std::sin(theta) * range)));
    const int64_t th = fixedSize ? h : h + 2 * int64_t(std::ceil(std::fabs(std::cos(theta) * range)));
    auto target = FilterPass::newBuffer(tw, th);
    FilterPass::lineGather(shaders().gather, *target, input, range, angle, stepRatio, FilterPass::Blend::kCopy);
    return target;
}

Media::ResourceBufferPtr BlurDirectionFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    return directionalBlur(*input, float(number(kRange, section)), float(number(kAngle, section)), 1.0f,
        checked(kFixed));
}

const EffectKind BlurDirectionFilter::kind{34, kName, &registerBuiltin<BlurDirectionFilter>};

} // namespace Effect
