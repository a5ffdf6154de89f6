#include "effect/object/SceneChange.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シーンチェンジ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::select(u"種類", &ChoiceLists::sceneChanges(), 0)),
        Items::number(u"角度", 0, 0, 360, 1),
        Items::number(u"分割数", 5, 2, 1000, 1),
        Items::number(u"ぼかし", 2, 0, 100, 1),
        Items::check(u"縦方向", false),
        Items::check(u"反転", false),
        Items::check(u"縦横比固定", true),
    };
    return table;
}

} // namespace

SceneChange::SceneChange()
    : BuiltinEffect(kName, kControl, kVideo, 5, u"シーンチェンジ", itemTable())
{
}

const EffectKind SceneChange::kind{65, kName, &registerBuiltin<SceneChange>};

} // namespace Effect
