#include "effect/filter/ScriptEdit.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"スクリプト制御", kFilter, kVideo, 1, u"アニメーション効果", itemTable())
{
}

const EffectKind ScriptEdit::kind{67, u"スクリプト制御", &registerBuiltin<ScriptEdit>};

} // namespace Effect
