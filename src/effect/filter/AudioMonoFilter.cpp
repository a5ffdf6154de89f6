#include "effect/filter/AudioMonoFilter.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"モノラル化", kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

const EffectKind AudioMonoFilter::kind{80, u"モノラル化", &registerBuiltin<AudioMonoFilter>};

} // namespace Effect
