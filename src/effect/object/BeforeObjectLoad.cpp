#include "effect/object/BeforeObjectLoad.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"直前オブジェクト";

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

} // namespace

BeforeObjectLoad::BeforeObjectLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind BeforeObjectLoad::kind{10, kName, &registerBuiltin<BeforeObjectLoad>};

} // namespace Effect
