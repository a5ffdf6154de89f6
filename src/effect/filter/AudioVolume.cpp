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

enum Item { kVolume, kBalance };

} // namespace

AudioVolume::AudioVolume()
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

void AudioVolume::filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::AudioBuffer>& in)
{
    out = std::move(in);
    const float volume = float(table.number(kVolume).getCurrentValue(section) / 100.0);
    section.gainLeft *= volume;
    section.gainRight *= volume;
    // A positive balance takes from the left, a negative one from the right.
    const float balance = float(table.number(kBalance).getCurrentValue(section) / 100.0);
    if (balance > 0)
        section.gainLeft *= 1.0f - balance;
    else if (balance < 0)
        section.gainRight *= 1.0f + balance;
}

const EffectKind AudioVolume::kind{81, kName, &registerBuiltin<AudioVolume>};

} // namespace Effect
