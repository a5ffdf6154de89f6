#include "effect/filter/ShapeFilter.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 800, 0.1),
        Items::number(u"範囲", 5, 0, 100, 1),
    };
    return table;
}

} // namespace

ShapeFilter::ShapeFilter()
    : BuiltinEffect(u"シャープ", kFilter, kVideo, 1, u"加工", itemTable())
{
}

const EffectKind ShapeFilter::kind{55, u"シャープ", &registerBuiltin<ShapeFilter>};

} // namespace Effect
