#include "effect/object/SimpleOutput.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"基本出力";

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
    : BuiltinEffect(kName, kOutput, kVideo, 1, u"", itemTable())
{
}

const EffectKind SimpleOutput::kind{14, kName, &registerBuiltin<SimpleOutput>};

} // namespace Effect
