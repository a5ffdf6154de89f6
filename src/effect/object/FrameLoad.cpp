#include "effect/object/FrameLoad.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"フレームバッファ";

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
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind FrameLoad::kind{8, kName, &registerBuiltin<FrameLoad>};

} // namespace Effect
