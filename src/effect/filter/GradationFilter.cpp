#include "effect/filter/GradationFilter.h"

#include "effect/ChoiceLists.h"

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

} // namespace

GradationFilter::GradationFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

const EffectKind GradationFilter::kind{23, kName, &registerBuiltin<GradationFilter>};

} // namespace Effect
