#include "effect/filter/MaskFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -5000, 5000, 0.1),
        Items::number(u"Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"サイズ", 100, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"ぼかし", 0, 0, 1000, 1),
        Items::mask(u"マスクの種類", 8),
        Items::check(u"シーンの長さを合わせる", false),
        Items::check(u"マスクの反転", false),
        Items::check(u"元のサイズに合わせる", false),
    };
    return table;
}

} // namespace

MaskFilter::MaskFilter()
    : BuiltinEffect(u"マスク", kFilter, kVideo, 1, u"クリッピング", itemTable())
{
}

const EffectKind MaskFilter::kind{30, u"マスク", &registerBuiltin<MaskFilter>};

} // namespace Effect
