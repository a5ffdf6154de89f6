#include "effect/object/CameraLightAmbient.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"環境光(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"明るさ", 50, 0, 200, 0.01),
        Items::color(u"色", 0xffffff),
    };
    return table;
}

} // namespace

CameraLightAmbient::CameraLightAmbient()
    : BuiltinEffect(kName, kFilter, kCamera, 4, u"カメラ制御", itemTable())
{
}

const EffectKind CameraLightAmbient::kind{69, kName, &registerBuiltin<CameraLightAmbient>};

} // namespace Effect
