#include "effect/object/AudioOutput.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音声再生";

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
    : BuiltinEffect(kName, kOutput, kAudio, 2, u"", itemTable())
{
}

const EffectKind AudioOutput::kind{12, kName, &registerBuiltin<AudioOutput>};

} // namespace Effect
