#include "effect/object/AudioBufferLoad.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オーディオバッファ";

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
    : BuiltinEffect(kName, kInput, kAudio, 2, u"", itemTable())
{
}

const EffectKind AudioBufferLoad::kind{9, kName, &registerBuiltin<AudioBufferLoad>};

} // namespace Effect
