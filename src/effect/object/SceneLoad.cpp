#include "effect/object/SceneLoad.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シーン";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"再生位置", 0, 0, 100000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::notifying(Items::scene(u"シーン")),
        Items::check(u"ループ再生", false),
    };
    return table;
}

} // namespace

SceneLoad::SceneLoad()
    : BuiltinEffect(kName, kInput, kVideoAudio, 3, u"", itemTable())
{
    usePlayRange(0);
}

const EffectKind SceneLoad::kind{7, kName, &registerBuiltin<SceneLoad>};

} // namespace Effect
