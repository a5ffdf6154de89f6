#include "effect/object/BasicOutput.h"

#include "effect/BuiltinEffect.h"
#include "effect/ChoiceLists.h"
#include "effect/MovePosition.h"

namespace Effect {

std::vector<ItemDecl> BasicOutput::itemRows()
{
    return joinRows(MovePosition::kRows, {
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
    });
}

} // namespace Effect
