#pragma once
// The position of an object that the moving effects share: X, Y and Z in pixels and the
// group by which handles and movements treat them as one point. Effects that start with
// these rows add their own behind them (joinRows).
#include "effect/ItemTable.h"

namespace Effect::MovePosition {

inline constexpr ItemDecl kRows[] = {
    Items::number(u"X", 0, -100000, 100000, 0.01),
    Items::number(u"Y", 0, -100000, 100000, 0.01),
    Items::number(u"Z", 0, -100000, 100000, 0.01),
    Items::group(0, 3),
};

} // namespace Effect::MovePosition
