#include "effect/object/GroupAudioControl.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グループ制御(音声)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::number(u"左右", 0, -100, 100, 0.01),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

} // namespace

GroupAudioControl::GroupAudioControl()
    : BuiltinEffect(kName, kControl, kAudio, 2, u"オブジェクト制御", itemTable())
{
}

const EffectKind GroupAudioControl::kind{18, kName, &registerBuiltin<GroupAudioControl>};

} // namespace Effect
