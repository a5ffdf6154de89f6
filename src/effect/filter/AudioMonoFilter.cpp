#include "effect/filter/AudioMonoFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"モノラル化";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"比率", 0, -100, 100, 0.01),
    };
    return table;
}

} // namespace

AudioMonoFilter::AudioMonoFilter()
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

const EffectKind AudioMonoFilter::kind{80, kName, &registerBuiltin<AudioMonoFilter>};

} // namespace Effect
