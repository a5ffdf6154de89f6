#include "effect/filter/AudioVolume.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::number(u"左右", 0, -100, 100, 0.01),
    };
    return table;
}

} // namespace

AudioVolume::AudioVolume()
    : BuiltinEffect(u"音量調整", kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

const EffectKind AudioVolume::kind{81, u"音量調整", &registerBuiltin<AudioVolume>};

} // namespace Effect
