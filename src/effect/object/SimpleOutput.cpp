#include "effect/object/SimpleOutput.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -10000, 10000, 1),
        Items::number(u"Y", 0, -10000, 10000, 1),
        Items::group(0, 2),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"透明度", 0, 0, 100, 0.01),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
    };
    return table;
}

} // namespace

SimpleOutput::SimpleOutput()
    : BuiltinEffect(u"基本出力", kOutput, kVideo, 1, u"", itemTable())
{
}

const EffectKind SimpleOutput::kind{14, u"基本出力", &registerBuiltin<SimpleOutput>};

} // namespace Effect
