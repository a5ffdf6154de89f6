#include "effect/object/CameraLightBloom.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ライトブルーム(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 500, 0.1),
        Items::number(u"拡散", 400, 0, 2000, 1),
    };
    return table;
}

} // namespace

CameraLightBloom::CameraLightBloom()
    : BuiltinEffect(kName, kFilter, kCamera, 4, u"カメラ制御", itemTable())
{
}

const EffectKind CameraLightBloom::kind{70, kName, &registerBuiltin<CameraLightBloom>};

} // namespace Effect
