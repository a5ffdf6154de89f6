#include "effect/filter/TempDraw.h"

namespace Effect {

namespace {

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

} // namespace

TempDraw::TempDraw()
    : BuiltinEffect(u"オフスクリーン描画", kFilter, kVideo, 1, u"", itemTable())
{
}

const EffectKind TempDraw::kind{60, u"オフスクリーン描画", &registerBuiltin<TempDraw>};

} // namespace Effect
