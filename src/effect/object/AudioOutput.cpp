#include "effect/object/AudioOutput.h"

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

AudioOutput::AudioOutput()
    : BuiltinEffect(u"音声再生", kOutput, kAudio, 2, u"", itemTable())
{
}

const EffectKind AudioOutput::kind{12, u"音声再生", &registerBuiltin<AudioOutput>};

} // namespace Effect
