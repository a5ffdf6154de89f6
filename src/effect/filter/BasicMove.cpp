#include "effect/filter/BasicMove.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -100000, 100000, 0.01),
        Items::number(u"Y", 0, -100000, 100000, 0.01),
        Items::number(u"Z", 0, -100000, 100000, 0.01),
        Items::group(0, 3),
    };
    return table;
}

} // namespace

BasicMove::BasicMove()
    : BuiltinEffect(u"座標", kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicMove::kind{73, u"座標", &registerBuiltin<BasicMove>};

} // namespace Effect
