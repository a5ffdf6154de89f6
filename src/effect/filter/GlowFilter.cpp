#include "effect/filter/GlowFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/filter/BokashiFilter.h"
#include "media/Direct3DService.h"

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
// The flags of the finishing pass's pixel constant that leave the object out, and that take
// every tile of the light as lit.
constexpr uint32_t kFinishLightOnly = 0x100;
constexpr uint32_t kFinishEveryTileLit = 0x200;
// The finishing pass's texture slot of the light's tile map.
constexpr uint32_t kFinishTilesSlot = 2;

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
        marginLight.loadEmbedded("glow_light.frag");
        marginRay.loadEmbedded("glow_ray_margin.frag");
        marginRayPair.loadEmbedded("glow_ray_margin_pair.frag");
    }
    Media::PixelShader ray;
    // A small blur of the light and the object added, in one pass.
    Media::PixelShader finish;
    // The map of the light's lit tiles, and of the result's tiles that a ray may light, that
    // let the rays skip the empty parts.
    Media::PixelShader tiles, grow, rayTiles;
    // Two rays in one pass, and the tiles either may light.
    Media::PixelShader rayPair, rayPairTiles;
    // The light with a margin wide enough for the rays' samples, and one ray and two over it,
    // read without bound checks.
    Media::PixelShader marginLight, marginRay, marginRayPair;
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
    auto tiles = litTiles(light);
    const RayLight rayLight{light, *tiles, light.getWidth(), light.getHeight(), 0};
    const RayPass ray[1] = {{length, stepRatio, angle}};
    addRays(result, rayLight, nullptr, ray);
}

template <size_t Count>
void GlowFilter::addRays(Media::ResourceBuffer& result, const RayLight& light, Media::ResourceBuffer* resultTiles,
    const RayPass (&rays)[Count]) const
{
    static_assert(Count == 1 || Count == 2, "one ray or a pair");
    for (const RayPass& ray : rays)
        if (ray.length <= 0.0f) {
            // A ray of no length adds nothing; the other is drawn alone.
            for (const RayPass& other : rays)
                if (other.length > 0.0f)
                    addRays(result, light, resultTiles, {other});
            return;
        }
    GlowShaders& s = shaders();
    FilterPass::LineConstants lines[Count];
    for (size_t i = 0; i < Count; ++i) {
        // The samples as the object's light has them, moved by the margin.
        lines[i] = FilterPass::lineConstants(light.width, light.height, result.getWidth(), result.getHeight(),
            rays[i].length, rays[i].angle, rays[i].stepRatio);
        lines[i].offset[0] += float(light.margin);
        lines[i].offset[1] += float(light.margin);
    }
    auto lit = FilterPass::newBuffer((result.getWidth() + 7) / 8, (result.getHeight() + 7) / 8);
    FilterPass::draw(Count == 2 ? s.rayPairTiles : s.rayTiles, *lit, &light.tiles, nullptr, lines);
    Media::PixelShader& gather = light.margin > 0 ? (Count == 2 ? s.marginRayPair : s.marginRay)
                                                  : (Count == 2 ? s.rayPair : s.ray);
    FilterPass::draw(gather, result, &light.light, lit.get(), lines, FilterPass::Blend::kAddColourOverAlpha);
    if (resultTiles)
        FilterPass::copy(*resultTiles, *lit, FilterPass::Blend::kAddColourOverAlpha);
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
    const float threshold = float(number(kThreshold, section) / 100.0);
    const int32_t u = roundedNumber(kSpread, section);
    const uint32_t w = input->getWidth(), h = input->getHeight();
    auto result = checked(kFixed) ? FilterPass::newBuffer(w, h) : FilterPass::newBuffer(int64_t(w) + 2 * u, int64_t(h) + 2 * u);
    // The 8 x 8 tiles of the result the rays may light, every ray's added up; none for the
    // halo, which may light any of them.
    Media::ResourceBufferPtr resultTiles;
    const auto& blur = *BokashiFilter::registered();
    if (halo) {
        // A moderate blur of the light plus a wider one.
        auto light = FilterPass::extractLight(*input, threshold, gain, tinted ? &tint : nullptr);
        auto near = blur.blur(std::move(light), u / 2, 0.0f, BokashiFilter::kGrow);
        FilterPass::drawCentred(*result, *near, FilterPass::Blend::kAddColourOverAlpha);
        auto wide = blur.blurOnce(std::move(near), uint32_t(u - u / 2));
        FilterPass::drawCentred(*result, *wide, FilterPass::Blend::kAddColourOverAlpha);
    } else {
        const float g = float(u), ratio = float(number(kRatio, section) / 100.0), angle = float(number(kAngle, section));
        // The rays' samples reach up to their length from the result's pixels, which lie up
        // to the growth outside the object.
        const int32_t margin = int32_t(std::ceil(g)) + (checked(kFixed) ? 0 : u) + 2;
        // A light so grown would hold more than three times the result's pixels (a wide
        // spread on a small object) or exceed the largest side: the rays check their bounds.
        const int64_t side[2] = {int64_t(w) + 2 * margin, int64_t(h) + 2 * margin};
        const bool margined = side[0] <= Media::ResourceBuffer::kMaxSide && side[1] <= Media::ResourceBuffer::kMaxSide &&
            side[0] * side[1] <= 3 * int64_t(result->getWidth()) * int64_t(result->getHeight());
        Media::ResourceBufferPtr light;
        if (margined) {
            light = FilterPass::newBufferForFullDraw(int64_t(w) + 2 * margin, int64_t(h) + 2 * margin);
            const struct {
                float threshold, ratio, limit;
                int32_t margin;
            } constants{threshold, gain, gain, margin};
            FilterPass::draw(shaders().marginLight, *light, input.get(), nullptr, constants);
            if (tinted)
                FilterPass::fill(*light, {tint[0], tint[1], tint[2], 1.0f}, FilterPass::Blend::kRecolour);
        } else {
            light = FilterPass::extractLight(*input, threshold, gain, tinted ? &tint : nullptr);
        }
        auto tiles = litTiles(*light);
        const RayLight rayLight{*light, *tiles, w, h, margined ? margin : 0};
        resultTiles = FilterPass::newBuffer((result->getWidth() + 7) / 8, (result->getHeight() + 7) / 8);
        const Shape& shapeRays = kShapes[shape];
        auto pass = [&](const Ray& r) {
            return RayPass{r.shortLength ? ratio * g : g, r.shortBack ? ratio : 1.0f, angle + r.angle};
        };
        // The rays two at a time: one pass over the result instead of two.
        for (int32_t i = 0; i < shapeRays.count; i += 2) {
            if (i + 1 == shapeRays.count) {
                addRays(*result, rayLight, resultTiles.get(), {pass(shapeRays.rays[i])});
                break;
            }
            addRays(*result, rayLight, resultTiles.get(), {pass(shapeRays.rays[i]), pass(shapeRays.rays[i + 1])});
        }
    }
    const int32_t b = roundedNumber(kBlur, section);
    if (b > 0 && b <= kFinishRadius) {
        // The box reaches back into the tiles before the pixel's own.
        if (resultTiles) {
            auto grown = FilterPass::newBufferForFullDraw(resultTiles->getWidth(), resultTiles->getHeight());
            FilterPass::draw(shaders().grow, *grown, resultTiles.get(), nullptr, nullptr, 0);
            resultTiles = std::move(grown);
        }
        return finish(*result, *input, resultTiles.get(), b);
    }
    if (b > 0)
        result = blur.blurOnce(std::move(result), uint32_t(b));
    if (!checked(kLightOnly))
        FilterPass::drawCentred(*result, *input, FilterPass::Blend::kAddColourUnionAlpha);
    return result;
}

Media::ResourceBufferPtr GlowFilter::finish(Media::ResourceBuffer& light, Media::ResourceBuffer& input,
    Media::ResourceBuffer* lightTiles, int32_t b) const
{
    auto finished = Media::ResourceBuffer::createForFullDraw(light.getWidth() + 2 * uint32_t(b),
        light.getHeight() + 2 * uint32_t(b));
    const struct {
        int32_t objectOffset[2];
        int32_t range;
        int32_t lightOnly;
    } constants{{(int32_t(input.getWidth()) - int32_t(finished->getWidth())) / 2,
                    (int32_t(input.getHeight()) - int32_t(finished->getHeight())) / 2},
        b, checked(kLightOnly) ? 1 : 0};
    // The radius and the choices are the pass's pixel constant: the loops unroll and what is
    // not drawn compiles away.
    PixelConstantScope scope{uint32_t(b) | (checked(kLightOnly) ? kFinishLightOnly : 0u) |
        (lightTiles ? 0u : kFinishEveryTileLit)};
    auto& context = Media::Direct3DService::Get().context();
    auto lock = context.lock();
    // Without a map of its tiles the light is bound in the map's place, never read there.
    Media::ResourceBuffer& tiles = lightTiles ? *lightTiles : light;
    tiles.createShaderResourceView();
    context.setTexture(kFinishTilesSlot, tiles.getTexture());
    FilterPass::draw(shaders().finish, *finished, &light, &input, constants);
    context.setTexture(kFinishTilesSlot, nullptr);
    return finished;
}

const EffectKind GlowFilter::kind{36, kName, &registerBuiltin<GlowFilter>};

} // namespace Effect
