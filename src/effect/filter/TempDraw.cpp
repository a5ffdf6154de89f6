#include "effect/filter/TempDraw.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オフスクリーン描画";

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

} // namespace

TempDraw::TempDraw()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"", itemTable())
{
}

const EffectKind TempDraw::kind{60, kName, &registerBuiltin<TempDraw>};

} // namespace Effect
