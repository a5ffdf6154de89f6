#include "effect/filter/AudioFadeFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音量フェード";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
    };
    return table;
}

} // namespace

AudioFadeFilter::AudioFadeFilter()
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

const EffectKind AudioFadeFilter::kind{79, kName, &registerBuiltin<AudioFadeFilter>};

} // namespace Effect
