#include "effect/filter/ScriptEdit.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"スクリプト制御";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::text(u"スクリプト"),
    };
    return table;
}

} // namespace

ScriptEdit::ScriptEdit()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"アニメーション効果", itemTable())
{
}

const EffectKind ScriptEdit::kind{67, kName, &registerBuiltin<ScriptEdit>};

} // namespace Effect
