#include "effect/filter/BasicMove.h"

#include "effect/MovePosition.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"座標";

// Nothing but the position it adds to the object's.
std::span<const ItemDecl> itemTable() { return MovePosition::kRows; }

} // namespace

BasicMove::BasicMove()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

const EffectKind BasicMove::kind{73, kName, &registerBuiltin<BasicMove>};

} // namespace Effect
