#include "effect/filter/ColorShiftFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"色ずれ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"ずれ幅", 5, 0, 2000, 0.1),
        Items::number(u"角度", 90, -3600, 3600, 0.01),
        Items::number(u"強さ", 100, 0, 100, 1),
        Items::select(u"色ずれの種類", &ChoiceLists::colorShiftType(), 0),
    };
    return table;
}

enum Item { kShift, kAngle, kLevel, kType };

// Which channels move, by kind modulo 3 (赤緑, 赤青, 緑青): +1 with the shift, -1 against
// it, 0 not at all; R, G, B.
constexpr int kChannels[3][3] = {{1, -1, 0}, {1, 0, -1}, {0, 1, -1}};

} // namespace

struct ColorShiftFilterShaders {
    ColorShiftFilterShaders()
    {
        shift.loadEmbedded("color_shift.frag");
        wholeShift.loadEmbedded("color_shift_whole.frag");
    }
    Media::PixelShader shift;
    Media::PixelShader wholeShift;
};

std::shared_ptr<ColorShiftFilterShaders> ColorShiftFilter::makeCommonResource()
{
    return std::make_shared<ColorShiftFilterShaders>();
}

ColorShiftFilter::ColorShiftFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

Media::ResourceBufferPtr ColorShiftFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const double theta = number(kAngle, section) * std::numbers::pi / 180.0;
    const double d = number(kShift, section);
    const float gx = float(-std::sin(theta) * d), gy = float(std::cos(theta) * d);
    const int32_t u = int32_t(std::ceil(std::fabs(gx) - 0.001f)), t = int32_t(std::ceil(std::fabs(gy) - 0.001f));
    const float w = float(input->getWidth()), h = float(input->getHeight());
    const int32_t type = std::clamp(selected(kType), 0, 5);
    const int* moves = kChannels[type % 3];
    const float alpha = float(number(kLevel, section) / 100.0);
    // Either pass writes every pixel.
    auto result = FilterPass::newBufferForFullDraw(int64_t(input->getWidth()) + 2 * u,
        int64_t(input->getHeight()) + 2 * t);
    // A shift of whole pixels (as at the angles of the axes) lands on texels exactly.
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-4f; };
    if (whole(gx) && whole(gy)) {
        const int32_t ix = int32_t(std::round(gx)), iy = int32_t(std::round(gy));
        const struct {
            float offset[2];
            int32_t shifts[3][2];
            float alpha;
            int32_t mode;
            float pad[2];
        } constants{{float(-u), float(-t)},
            {{moves[0] * ix, moves[0] * iy}, {moves[1] * ix, moves[1] * iy}, {moves[2] * ix, moves[2] * iy}}, alpha,
            type / 3, {}};
        FilterPass::draw(shaders().wholeShift, *result, input.get(), nullptr, constants);
        return result;
    }
    const float sx = gx / w, sy = gy / h;
    const struct {
        float inverseSize[2];
        float offset[2];
        float offsets[3][2];
        float alpha;
        int32_t mode;
    } constants{{1.0f / w, 1.0f / h}, {float(-u), float(-t)},
        {{moves[0] * sx, moves[0] * sy}, {moves[1] * sx, moves[1] * sy}, {moves[2] * sx, moves[2] * sy}}, alpha,
        type / 3};
    FilterPass::draw(shaders().shift, *result, input.get(), nullptr, constants, FilterPass::Blend::kCopy,
        FilterPass::kLinearBorder);
    return result;
}

const EffectKind ColorShiftFilter::kind{41, kName, &registerBuiltin<ColorShiftFilter>};

} // namespace Effect
