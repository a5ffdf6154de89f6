#include "effect/filter/ObjectDivide.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オブジェクト分割";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横分割数", 10, 1, 100, 1),
        Items::number(u"縦分割数", 10, 1, 100, 1),
    };
    return table;
}

} // namespace

ObjectDivide::ObjectDivide()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"配置", itemTable())
{
}

const EffectKind ObjectDivide::kind{62, kName, &registerBuiltin<ObjectDivide>};

} // namespace Effect
