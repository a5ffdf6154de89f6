#pragma once
// Where a window's client area is once the window manager has put it in its place: the same
// on two looks half a second apart (a loaded server maps and moves a window in steps).
#include <QRect>
#include <QString>

#include "app/XScreen.h"

namespace TestSupport {

// A null rectangle when no shown window with a matching title settled in time.
inline QRect settledClientArea(const QString& display, const QString& titlePattern)
{
    QRect last, now;
    const bool settled = waitUntil([&] {
        last = now;
        now = clientArea(display, titlePattern);
        return !now.isNull() && now == last;
    }, kScreenWaitMs, 500);
    return settled ? now : QRect();
}

} // namespace TestSupport
