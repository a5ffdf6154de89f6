#include "effect/filter/DisplacementFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectRequest.h"
#include "effect/filter/MaskRegion.h"
#include "effect/filter/PixelConstantScope.h"
#include "undo/UpdateFlags.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ディスプレイスメントマップ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -5000, 5000, 0.1),
        Items::number(u"Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"サイズ", 200, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.001),
        Items::number(u"ぼかし", 5, 0, 1000, 1),
        Items::number(u"変形X", 0, -5000, 5000, 0.01),
        Items::number(u"変形Y", 0, -5000, 5000, 0.01),
        Items::number(u"拡大変形", 0, -5000, 5000, 0.01),
        Items::number(u"拡大縦横", 0, -100, 100, 0.001),
        Items::number(u"回転変形", 0, -5000, 5000, 0.01),
        Items::notifying(Items::select(u"変形方法", &ChoiceLists::displacementMode(), 0)),
        Items::mask(u"マップの種類", 14),
        Items::check(u"シーンの長さを合わせる", false),
        Items::check(u"元のサイズに合わせる", false),
    };
    return table;
}

enum Item {
    kX,
    kY,
    kGroup,
    kAngle,
    kSize,
    kAspect,
    kBlur,
    kMoveX,
    kMoveY,
    kZoom,
    kZoomAspect,
    kTurn,
    kMode,
    kMap,
    kSceneLength,
    kFitPicture,
};

enum Mode { kMove = 0, kZoomMode = 1, kTurnMode = 2 };

struct Constants {
    float offset[2];
    float len[2];
    float inverseMaskSize[2];
    float angleS;
    float angleC;
    int32_t type;
    int32_t pad;
    int32_t origin[2]; // the picture's pixel at the target's (0, 0)
};

// The pixels (x0 <= x < x1, y0 <= y < y1) that the map's samples can reach. Beyond them every
// sample is transparent, so every value is 0 and each pixel reads its own texel in every mode:
// the picture stays as it is there.
struct Reach {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
Reach mapReach(const MaskRegion::Placement& place, double mapWidth, double mapHeight, const float texels[2],
    int32_t width, int32_t height)
{
    // Along the map's axes a sample reaches half a texel beyond the map, and the four samples
    // lie within a pixel of each other; one pixel more covers the rounding of the shader.
    const double hx = mapWidth / 2 * (1 + 1 / double(texels[0])) + 1.5;
    const double hy = mapHeight / 2 * (1 + 1 / double(texels[1])) + 1.5;
    const double c = std::abs(double(place.angleC)), s = std::abs(double(place.angleS));
    const double ex = c * hx + s * hy, ey = s * hx + c * hy;
    // The map's middle is where the pixel centre plus offset plus a half is 0.
    const double mx = -double(place.offset[0]) - 0.5, my = -double(place.offset[1]) - 0.5;
    if (!std::isfinite(ex + ey + mx + my))
        return {0, 0, width, height};
    auto low = [](double centre, double extent, int32_t side) {
        return int32_t(std::clamp(std::floor(centre - extent - 0.5), 0.0, double(side)));
    };
    auto high = [](double centre, double extent, int32_t side) {
        return int32_t(std::clamp(std::ceil(centre + extent - 0.5) + 1, 0.0, double(side)));
    };
    return {low(mx, ex, width), low(my, ey, height), high(mx, ex, width), high(my, ey, height)};
}

} // namespace

struct DisplacementFilterShaders {
    DisplacementFilterShaders()
    {
        move.loadEmbedded("displacement_move.frag");
        turn.loadEmbedded("displacement_rotate.frag");
    }
    Media::PixelShader move, turn;
    MaskRegion::FigureCache figures;
};

std::shared_ptr<DisplacementFilterShaders> DisplacementFilter::makeCommonResource()
{
    return std::make_shared<DisplacementFilterShaders>();
}

DisplacementFilter::DisplacementFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

void DisplacementFilter::preInputVideo(Render::RenderSection& section)
{
    MaskRegion::prepare(table.get<EffectItemMaskSelect>(kMap), section);
}

void DisplacementFilter::updateItemStates()
{
    // Only the strengths of the chosen mode take input; the others stay in their rows,
    // greyed.
    const int32_t mode = selected(kMode);
    table.number(kMoveX).enabled = mode == kMove;
    table.number(kMoveY).enabled = mode == kMove;
    table.number(kZoom).enabled = mode == kZoomMode;
    table.number(kZoomAspect).enabled = mode == kZoomMode;
    table.number(kTurn).enabled = mode == kTurnMode;
}

bool DisplacementFilter::onRequest(const EffectRequest& request)
{
    if (request.code == EffectRequest::kItemChanged && request.edit)
        request.edit->refreshAllSettings();
    return false;
}

Media::ResourceBufferPtr DisplacementFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    // The rows up to ぼかし are those of the mask region: the map is made as a mask is.
    const MaskRegion::Values values = MaskRegion::readPlacement(table, section);
    const bool fit = checked(kFitPicture);
    if (values.size < 1 || (!fit && values.empty()))
        return input;
    const MaskRegion::Mask map = MaskRegion::make(table.get<EffectItemMaskSelect>(kMap), values, section, &shaders().figures);
    if (!map.image)
        return input;
    const float w = float(input->getWidth()), h = float(input->getHeight());
    const float mapWidth = fit ? w : map.width, mapHeight = fit ? h : map.height;
    const MaskRegion::Placement place = MaskRegion::place(values, w, h, mapWidth, mapHeight);
    // An unturned map at its own size whose texel centres meet the pixels' corners is read
    // texel by texel (exactly what filtered reads there give).
    const float mapTexels[2] = {float(map.image->getWidth()), float(map.image->getHeight())};
    auto whole = [](float v) { return std::floor(v) == v; };
    const bool aligned = place.angleS == 0 && place.angleC == 1 && mapWidth == mapTexels[0]
        && mapHeight == mapTexels[1] && whole(place.offset[0] + mapTexels[0] / 2)
        && whole(place.offset[1] + mapTexels[1] / 2);
    Constants c{{place.offset[0], place.offset[1]}, {0, 0}, {place.inverseMaskSize[0], place.inverseMaskSize[1]},
        place.angleS, place.angleC, selected(kMode), 0, {0, 0}};
    switch (c.type) {
    case kMove:
        c.len[0] = float(2 * number(kMoveX, section));
        c.len[1] = float(2 * number(kMoveY, section));
        break;
    case kZoomMode: {
        const double v = number(kZoom, section) * 0.01, s = number(kZoomAspect, section) * 0.01;
        const double g[2] = {s > 0 ? v * (1 - s) : v, s < 0 ? v * (1 + s) : v};
        for (int i = 0; i < 2; ++i)
            c.len[i] = float(g[i] > 0 ? 2 / (g[i] + 1) - 2 : -2 * g[i]);
        break;
    }
    case kTurnMode:
        c.len[0] = float(number(kTurn, section) * 0.01 * -12.566370614359172);
        break;
    default:
        return nullptr;
    }
    const int32_t width = int32_t(input->getWidth()), height = int32_t(input->getHeight());
    const Reach reach = mapReach(place, mapWidth, mapHeight, mapTexels, width, height);
    if (reach.empty())
        return input;
    // A map over part of the picture is drawn over that part alone, into a buffer of its size
    // copied over the input, which is the result; one over all of it into a new picture.
    const bool all = reach.x0 == 0 && reach.y0 == 0 && reach.x1 == width && reach.y1 == height;
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(reach.x1 - reach.x0), uint32_t(reach.y1 - reach.y0));
    c.origin[0] = reach.x0;
    c.origin[1] = reach.y0;
    {
        PixelConstantScope scope{aligned ? 1u : 0u};
        FilterPass::draw(c.type == kTurnMode ? shaders().turn : shaders().move, *result, input.get(), map.image.get(),
            c);
    }
    if (all)
        return result;
    FilterPass::place(*input, *result, reach.x0, reach.y0);
    return input;
}

const EffectKind DisplacementFilter::kind{53, kName, &registerBuiltin<DisplacementFilter>};

} // namespace Effect
