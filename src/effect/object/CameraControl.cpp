#include "effect/object/CameraControl.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"カメラ制御";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -100000, 100000, 0.01),
        Items::number(u"Y", 0, -100000, 100000, 0.01),
        Items::number(u"Z", -1024, -100000, 100000, 0.01),
        Items::group(0, 3),
        Items::number(u"目標X", 0, -100000, 100000, 0.01),
        Items::number(u"目標Y", 0, -100000, 100000, 0.01),
        Items::number(u"目標Z", 0, -100000, 100000, 0.01),
        Items::group(4, 3),
        Items::layerObject(u"目標レイヤー", 0, 0, 1000, 1, u"---"),
        Items::number(u"傾き", 0, -3600, 3600, 0.01),
        Items::number(u"視野角", 0, 0, 120, 0.01, u"既定値"),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

} // namespace

CameraControl::CameraControl()
    : BuiltinEffect(kName, kControl, kVideo, 4, u"オブジェクト制御", itemTable())
{
    // The target's group keeps its own key.
    table[7].name = u"Group2";
}

const EffectKind CameraControl::kind{19, kName, &registerBuiltin<CameraControl>};

} // namespace Effect
