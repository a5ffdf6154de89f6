#include "effect/object/GroupControl.h"

#include "effect/MovePosition.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グループ制御";

// The position, then the rest, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = joinRows(MovePosition::kRows, {
        Items::number(u"X軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Y軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Z軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::layerRange(u"対象レイヤー数"),
    });
    return table;
}

} // namespace

GroupControl::GroupControl()
    : BuiltinEffect(kName, kControl, kVideo, 1, u"オブジェクト制御", itemTable())
{
}

const EffectKind GroupControl::kind{17, kName, &registerBuiltin<GroupControl>};

} // namespace Effect
