#include "effect/object/BeforeObjectLoad.h"

namespace Effect {

namespace {

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

} // namespace

BeforeObjectLoad::BeforeObjectLoad()
    : BuiltinEffect(u"直前オブジェクト", kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind BeforeObjectLoad::kind{10, u"直前オブジェクト", &registerBuiltin<BeforeObjectLoad>};

} // namespace Effect
