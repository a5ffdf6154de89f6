#include "effect/filter/GlowFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/filter/BokashiFilter.h"

#include "effect/filter/PixelConstantScope.h"
namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グロー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 40, 0, 500, 0.01),
        Items::number(u"拡散", 50, 0, 500, 1),
        Items::number(u"角度", 25, -3600, 3600, 0.01),
        Items::number(u"しきい値", 80, 0, 200, 0.1),
        Items::number(u"比率", 100, 0, 100, 0.1),
        Items::number(u"ぼかし", 1, 0, 50, 1),
        Items::select(u"形状", &ChoiceLists::glowShape(), 1),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"光成分のみ", false),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kLevel, kSpread, kAngle, kThreshold, kRatio, kBlur, kShape, kColor, kLightOnly, kFixed };

constexpr int32_t kHalo = 0; // "通常"
// Up to this blur radius the last blur and the addition of the object are one pass.
constexpr int32_t kFinishRadius = 3;
// The flag of the finishing pass's pixel constant that leaves the object out.
constexpr uint32_t kFinishLightOnly = 0x100;

// The rays of each shape: length G or J (I x G), the backward ratio 1 or I, and the angle
// offset from 角度. The odd-numbered crosses shorten their backward spokes.
struct Ray {
    bool shortLength;
    bool shortBack;
    float angle;
};
struct Shape {
    int32_t count;
    Ray rays[6];
};
constexpr Shape kShapes[] = {
    {0, {}},                                                                                // 通常: a halo
    {2, {{false, false, 0}, {true, false, 90}}},                                            // クロス(4本)
    {3, {{false, true, 0}, {false, true, 120}, {false, true, -120}}},                      // クロス(6本)
    {4, {{false, false, 0}, {true, false, 45}, {false, false, 90}, {true, false, -45}}},    // クロス(8本)
    {5, {{false, true, 0}, {false, true, 72}, {false, true, 144}, {false, true, 216}, {false, true, 288}}},
    {6, {{false, false, 0}, {true, false, 30}, {false, false, 60}, {true, false, 90}, {false, false, 120},
            {true, false, 150}}},                                                           // クロス(12本)
    {1, {{true, false, 90}}},                                                               // ライン
};

} // namespace

struct GlowShaders {
    GlowShaders()
    {
        ray.loadEmbedded("glow_ray.frag");
        tiles.loadEmbedded("lit_tiles.frag");
        grow.loadEmbedded("lit_tiles_grow.frag");
        rayTiles.loadEmbedded("ray_tiles.frag");
        rayPair.loadEmbedded("glow_ray_pair.frag");
        rayPairTiles.loadEmbedded("ray_tiles_pair.frag");
        finish.loadEmbedded("glow_finish.frag");
    }
    Media::PixelShader ray;
    // A small blur of the light and the object added, in one pass.
    Media::PixelShader finish;
    // The map of the light's lit tiles, and of the result's tiles that a ray may light, that
    // let the rays skip the empty parts.
    Media::PixelShader tiles, grow, rayTiles;
    // Two rays in one pass, and the tiles either may light.
    Media::PixelShader rayPair, rayPairTiles;
};

std::shared_ptr<GlowShaders> GlowFilter::makeCommonResource()
{
    return std::make_shared<GlowShaders>();
}

GlowFilter::GlowFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

void GlowFilter::addRay(Media::ResourceBuffer& result, Media::ResourceBuffer& light, float length, float stepRatio,
    float angle) const
{
    if (length <= 0.0f)
        return;
    addRay(result, light, *litTiles(light), length, stepRatio, angle);
}

void GlowFilter::addRay(Media::ResourceBuffer& result, Media::ResourceBuffer& light, Media::ResourceBuffer& tiles,
    float length, float stepRatio, float angle) const
{
    if (length <= 0.0f)
        return;
    GlowShaders& s = shaders();
    const auto constants = FilterPass::lineConstants(light.getWidth(), light.getHeight(), result.getWidth(),
        result.getHeight(), length, angle, stepRatio);
    auto lit = FilterPass::newBuffer((result.getWidth() + 7) / 8, (result.getHeight() + 7) / 8);
    FilterPass::draw(s.rayTiles, *lit, &tiles, nullptr, constants);
    FilterPass::lineGather(s.ray, result, light, length, angle, stepRatio, FilterPass::Blend::kAddColourOverAlpha,
        lit.get());
}

void GlowFilter::addRayPair(Media::ResourceBuffer& result, Media::ResourceBuffer& light, Media::ResourceBuffer& tiles,
    const RayPass& first, const RayPass& second) const
{
    if (first.length <= 0.0f || second.length <= 0.0f) {
        addRay(result, light, tiles, first.length, first.stepRatio, first.angle);
        addRay(result, light, tiles, second.length, second.stepRatio, second.angle);
        return;
    }
    GlowShaders& s = shaders();
    auto constants = [&](const RayPass& ray) {
        return FilterPass::lineConstants(light.getWidth(), light.getHeight(), result.getWidth(), result.getHeight(),
            ray.length, ray.angle, ray.stepRatio);
    };
    const FilterPass::LineConstants pair[2] = {constants(first), constants(second)};
    auto lit = FilterPass::newBuffer((result.getWidth() + 7) / 8, (result.getHeight() + 7) / 8);
    FilterPass::draw(s.rayPairTiles, *lit, &tiles, nullptr, pair);
    FilterPass::draw(s.rayPair, result, &light, lit.get(), pair, FilterPass::Blend::kAddColourOverAlpha);
}

Media::ResourceBufferPtr GlowFilter::litTiles(Media::ResourceBuffer& light) const
{
    constexpr uint32_t kTile = 8;
    const uint32_t w = (light.getWidth() + kTile - 1) / kTile, h = (light.getHeight() + kTile - 1) / kTile;
    auto own = FilterPass::newBuffer(w, h);
    FilterPass::draw(shaders().tiles, *own, &light, nullptr, nullptr, 0);
    auto grown = FilterPass::newBuffer(w, h);
    FilterPass::draw(shaders().grow, *grown, own.get(), nullptr, nullptr, 0);
    return grown;
}

Media::ResourceBufferPtr GlowFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t shape = selected(kShape);
    const bool halo = shape < 1 || shape >= int32_t(std::size(kShapes));
    const float gain = float(number(kLevel, section) / 100.0 * 32.0) * (shape == kHalo ? 4.0f : 1.0f);
    FilterPass::Color tint;
    const bool tinted = color(kColor, section, tint);
    auto light = FilterPass::extractLight(*input, float(number(kThreshold, section) / 100.0), gain,
        tinted ? &tint : nullptr);
    const int32_t u = roundedNumber(kSpread, section);
    const uint32_t w = input->getWidth(), h = input->getHeight();
    auto result = checked(kFixed) ? FilterPass::newBuffer(w, h) : FilterPass::newBuffer(int64_t(w) + 2 * u, int64_t(h) + 2 * u);
    const auto& blur = *BokashiFilter::registered();
    if (halo) {
        // A moderate blur of the light plus a wider one.
        auto near = blur.blur(std::move(light), u / 2, 0.0f, BokashiFilter::kGrow);
        FilterPass::drawCentred(*result, *near, FilterPass::Blend::kAddColourOverAlpha);
        auto wide = blur.blurOnce(std::move(near), uint32_t(u - u / 2));
        FilterPass::drawCentred(*result, *wide, FilterPass::Blend::kAddColourOverAlpha);
    } else {
        const float g = float(u), ratio = float(number(kRatio, section) / 100.0), angle = float(number(kAngle, section));
        const Shape& rays = kShapes[shape];
        auto tiles = litTiles(*light);
        // The rays two at a time: one pass over the result instead of two.
        for (int32_t i = 0; i < rays.count; i += 2) {
            const Ray& r = rays.rays[i];
            const float length = r.shortLength ? ratio * g : g;
            if (i + 1 == rays.count) {
                addRay(*result, *light, *tiles, length, r.shortBack ? ratio : 1.0f, angle + r.angle);
                break;
            }
            const Ray& next = rays.rays[i + 1];
            addRayPair(*result, *light, *tiles, {length, r.shortBack ? ratio : 1.0f, angle + r.angle},
                {next.shortLength ? ratio * g : g, next.shortBack ? ratio : 1.0f, angle + next.angle});
        }
    }
    const int32_t b = roundedNumber(kBlur, section);
    if (b > 0 && b <= kFinishRadius) {
        auto finished = Media::ResourceBuffer::createForFullDraw(result->getWidth() + 2 * uint32_t(b),
            result->getHeight() + 2 * uint32_t(b));
        const struct {
            int32_t objectOffset[2];
            int32_t range;
            int32_t lightOnly;
        } constants{{(int32_t(w) - int32_t(finished->getWidth())) / 2,
                        (int32_t(h) - int32_t(finished->getHeight())) / 2},
            b, checked(kLightOnly) ? 1 : 0};
        // The radius and the choice are the pass's pixel constant: the loops unroll and the
        // object's addition compiles away when it is not drawn.
        PixelConstantScope scope{uint32_t(b) | (checked(kLightOnly) ? kFinishLightOnly : 0u)};
        FilterPass::draw(shaders().finish, *finished, result.get(), input.get(), constants);
        return finished;
    }
    if (b > 0)
        result = blur.blurOnce(std::move(result), uint32_t(b));
    if (!checked(kLightOnly))
        FilterPass::drawCentred(*result, *input, FilterPass::Blend::kAddColourUnionAlpha);
    return result;
}

const EffectKind GlowFilter::kind{36, kName, &registerBuiltin<GlowFilter>};

} // namespace Effect
