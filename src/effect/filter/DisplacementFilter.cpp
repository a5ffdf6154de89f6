#include "effect/filter/DisplacementFilter.h"

#include "effect/ChoiceLists.h"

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

} // namespace

DisplacementFilter::DisplacementFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

const EffectKind DisplacementFilter::kind{53, kName, &registerBuiltin<DisplacementFilter>};

} // namespace Effect
