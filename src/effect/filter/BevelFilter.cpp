#include "effect/filter/BevelFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"幅", 4, 0, 100, 1),
        Items::number(u"高さ", 1, 0, 3, 0.01),
        Items::number(u"角度", 45, -3600, 3600, 0.01),
    };
    return table;
}

} // namespace

BevelFilter::BevelFilter()
    : BuiltinEffect(u"凸エッジ", kFilter, kVideo, 1, u"装飾", itemTable())
{
}

const EffectKind BevelFilter::kind{45, u"凸エッジ", &registerBuiltin<BevelFilter>};

} // namespace Effect
