#include "effect/object/AudioBufferLoad.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"オーディオバッファをクリア", true),
    };
    return table;
}

} // namespace

AudioBufferLoad::AudioBufferLoad()
    : BuiltinEffect(u"オーディオバッファ", kInput, kAudio, 2, u"", itemTable())
{
}

const EffectKind AudioBufferLoad::kind{9, u"オーディオバッファ", &registerBuiltin<AudioBufferLoad>};

} // namespace Effect
