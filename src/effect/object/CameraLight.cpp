#include "effect/object/CameraLight.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"並行光源(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"緯度", 0, -3600, 3600, 0.01),
        Items::number(u"経度", 0, -3600, 3600, 0.01),
        Items::number(u"傾き", 0, -3600, 3600, 0.01),
        Items::number(u"明るさ", 50, 0, 200, 0.01),
        Items::color(u"色", 0xffffff),
        Items::notifying(Items::check(u"影を付ける", true)),
        Items::integer(u"影の範囲", 20000, 1000, 100000),
    };
    return table;
}

} // namespace

CameraLight::CameraLight()
    : BuiltinEffect(kName, kFilter, kCamera, 4, u"カメラ制御", itemTable())
{
}

const EffectKind CameraLight::kind{68, kName, &registerBuiltin<CameraLight>};

} // namespace Effect
