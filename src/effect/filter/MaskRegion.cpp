#include "effect/filter/MaskRegion.h"

namespace Effect::MaskRegion {

std::vector<ItemDecl> itemRows(double positionStep)
{
    return {
        Items::number(u"X", 0, -5000, 5000, positionStep),
        Items::number(u"Y", 0, -5000, 5000, positionStep),
        Items::group(0, 2),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"サイズ", 100, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"ぼかし", 0, 0, 1000, 1),
        Items::mask(u"マスクの種類", 8),
        Items::check(u"シーンの長さを合わせる", false),
        Items::check(u"マスクの反転", false),
    };
}

} // namespace Effect::MaskRegion
