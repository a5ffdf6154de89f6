#include "effect/filter/AudioVolume.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音量調整";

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
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

const EffectKind AudioVolume::kind{81, kName, &registerBuiltin<AudioVolume>};

} // namespace Effect
