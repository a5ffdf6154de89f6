#include "effect/filter/BasicMove.h"

#include "effect/MovePosition.h"

namespace Effect {

namespace {

// Nothing but the position it adds to the object's.
std::span<const ItemDecl> itemTable() { return MovePosition::kRows; }

} // namespace

BasicMove::BasicMove()
    : BuiltinEffect(u"座標", kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicMove::kind{73, u"座標", &registerBuiltin<BasicMove>};

} // namespace Effect
