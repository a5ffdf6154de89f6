#include "effect/object/TimeControl.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"時間制御(オブジェクト)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"位置", 0, 0, 100, 0.001),
        Items::integer(u"繰り返し", 1, 1, 100),
        Items::integer(u"コマ落ち", 1, 1, 100),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

} // namespace

TimeControl::TimeControl()
    : BuiltinEffect(kName, kControl, kVideoAudio, 5, u"オブジェクト制御", itemTable())
{
}

void TimeControl::initDefaults()
{
    EffectItemNumber& position = table.number(0);
    position.setMovement(MovementBase::find(u"直線移動(時間制御)"));
    position.setValue(0, 0);
    position.setValue(1, 100);
}

const EffectKind TimeControl::kind{20, kName, &registerBuiltin<TimeControl>};

} // namespace Effect
