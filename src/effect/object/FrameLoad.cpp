#include "effect/object/FrameLoad.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"アルファチャンネルを維持", true),
        Items::check(u"フレームバッファをクリア", false),
    };
    return table;
}

} // namespace

FrameLoad::FrameLoad()
    : BuiltinEffect(u"フレームバッファ", kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind FrameLoad::kind{8, u"フレームバッファ", &registerBuiltin<FrameLoad>};

} // namespace Effect
