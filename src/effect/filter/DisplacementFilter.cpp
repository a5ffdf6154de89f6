#include "effect/filter/DisplacementFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/ChoiceLists.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectRequest.h"
#include "effect/filter/BokashiFilter.h"
#include "effect/filter/FilterPattern.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Text.h"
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

// The map of the mask source at about n x n: a figure filled in white (its alpha is its
// shape, so full value inside) made for this call; an image file at its own size, or a
// named buffer of the frame ("*" and its name), both shared pictures that are never
// changed. A scene gives no map here.
struct Map {
    Media::ResourceBufferPtr owned;
    std::shared_ptr<Media::ResourceBuffer> shared;
    Media::ResourceBuffer* get() const { return owned ? owned.get() : shared.get(); }
};

Map makeMap(const EffectItemMaskSelect& source, int32_t n, const Render::RenderSection& section)
{
    Map map;
    if (source.figure >= 0)
        map.owned = Resource::ResourceService::Get().figureList().createImage(source.figure, n, n, n, n, {1, 1, 1, 1},
            65536.0f, false, 0);
    else if (source.scene < 0 && source.path.starts_with(u'*')) {
        if (section.cache)
            map.shared = section.cache->find(System::WideToUtf8(source.path.substr(1)));
    } else if (source.scene < 0 && !source.path.empty())
        map.shared = FilterPattern::get(source.path);
    return map;
}

} // namespace

struct DisplacementFilterShaders {
    DisplacementFilterShaders()
    {
        move.loadEmbedded("displacement_move.frag");
        turn.loadEmbedded("displacement_rotate.frag");
    }
    Media::PixelShader move, turn;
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

void DisplacementFilter::preInputVideo(Render::RenderSection&)
{
    const auto& source = table.get<EffectItemMaskSelect>(kMap);
    if (source.figure < 0 && source.scene < 0 && !source.path.starts_with(u'*'))
        FilterPattern::preload(source.path);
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
    const int32_t n = roundedNumber(kSize, section);
    const double aspect = number(kAspect, section) * 0.01;
    const float theta = float(number(kAngle, section) * 3.141592653589793 / 180.0);
    const bool fit = checked(kFitPicture);
    if (n <= 0 || (!fit && (aspect <= -1 || aspect >= 1)))
        return input;
    Map source = makeMap(table.get<EffectItemMaskSelect>(kMap), n, section);
    const Media::ResourceBuffer* map = source.get();
    if (!map || !map->hasTexture())
        return input;
    const double u = double(n) / double(std::max(map->getWidth(), map->getHeight()));
    // A blurred map grows by the blur on every side and is shown larger by that margin.
    if (const int32_t blur = roundedNumber(kBlur, section); blur > 0)
    {
        source.owned = BokashiFilter::registered()->blur(
            source.owned ? std::move(source.owned) : FilterPass::duplicate(*source.shared), blur, 0.0f,
            BokashiFilter::kGrow);
        map = source.get();
    }
    const float w = float(input->getWidth()), h = float(input->getHeight());
    float mw = w, mh = h;
    if (!fit) {
        mw = float(map->getWidth() * u);
        mh = float(map->getHeight() * u);
        if (aspect > 0)
            mw *= float(1 - aspect);
        else if (aspect < 0)
            mh *= float(1 + aspect);
    }
    Constants c{{-w / 2 - float(number(kX, section)), -h / 2 - float(number(kY, section))}, {0, 0}, {1 / mw, 1 / mh},
        std::sin(theta), std::cos(theta), selected(kMode), {}};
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
    auto result = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::draw(c.type == kTurnMode ? shaders().turn : shaders().move, *result, input.get(), source.get(), c,
        FilterPass::Blend::kCopy, FilterPass::kLinearBorder);
    return result;
}

const EffectKind DisplacementFilter::kind{53, kName, &registerBuiltin<DisplacementFilter>};

} // namespace Effect
