#include "effect/object/MovieOutput.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -100000, 100000, 0.01),
        Items::number(u"Y", 0, -100000, 100000, 0.01),
        Items::number(u"Z", 0, -100000, 100000, 0.01),
        Items::group(0, 3),
        Items::number(u"中心X", 0, -5000, 5000, 0.01),
        Items::number(u"中心Y", 0, -5000, 5000, 0.01),
        Items::number(u"中心Z", 0, -5000, 5000, 0.01),
        Items::number(u"X軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Y軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"Z軸回転", 0, -3600, 3600, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"縦横比", 0, -100, 100, 0.001),
        Items::number(u"透明度", 0, 0, 100, 0.01),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
        Items::number(u"音量", 100, 0, 1000, 0.01),
    };
    return table;
}

} // namespace

MovieOutput::MovieOutput()
    : BuiltinEffect(u"映像再生", kOutput, kVideoAudio, 3, u"", itemTable())
{
}

const EffectKind MovieOutput::kind{13, u"映像再生", &registerBuiltin<MovieOutput>};

} // namespace Effect
