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
    int32_t pad[3];
};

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
    // Only the strengths of the chosen mode show.
    const int32_t mode = selected(kMode);
    table.number(kMoveX).shown = mode == kMove;
    table.number(kMoveY).shown = mode == kMove;
    table.number(kZoom).shown = mode == kZoomMode;
    table.number(kZoomAspect).shown = mode == kZoomMode;
    table.number(kTurn).shown = mode == kTurnMode;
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
        place.angleS, place.angleC, selected(kMode), {}};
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
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    PixelConstantScope scope{aligned ? 1u : 0u};
    FilterPass::draw(c.type == kTurnMode ? shaders().turn : shaders().move, *result, input.get(), map.image.get(), c,
        FilterPass::Blend::kCopy, FilterPass::kLinearBorder);
    return result;
}

const EffectKind DisplacementFilter::kind{53, kName, &registerBuiltin<DisplacementFilter>};

} // namespace Effect
