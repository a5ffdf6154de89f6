#include "effect/object/GroupControl.h"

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
        Items::number(u"X軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Y軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Z軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

} // namespace

GroupControl::GroupControl()
    : BuiltinEffect(u"グループ制御", kControl, kVideo, 1, u"オブジェクト制御", itemTable())
{
}

const EffectKind GroupControl::kind{17, u"グループ制御", &registerBuiltin<GroupControl>};

} // namespace Effect
