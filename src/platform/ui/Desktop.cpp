// What the program asks of the desktop outside its windows: the pointer, the screens, one
// screen pixel.
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

#include "platform/ui/TopWindow.h"

namespace Platform {
void cursorPosition(int& x, int& y)
{
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

void setCursorPosition(int x, int y) { QCursor::setPos(x, y); }

// Tests against the full area of each screen, panels included, so a window that lies only under a
// panel still counts as on screen.
bool rectOnAnyScreen(int x, int y, int width, int height)
{
    // An empty rectangle intersects nothing; at least one pixel each way makes a zero size act as
    // a test of the point.
    const QRect r(x, y, std::max(1, width), std::max(1, height));
    for (const QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(r))
            return true;
    return false;
}

void primaryScreenArea(int& x, int& y, int& width, int& height)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen a fixed area keeps the callers' arithmetic on a usable size.
    const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
    x = r.x();
    y = r.y();
    width = r.width();
    height = r.height();
}

// Moves the rectangle into the screen that shows the largest part of it, or into the primary one
// when none does. On a 1920 x 1080 area at (0, 0), a 400 x 300 window at (1800, -20) ends at
// (1520, 0).
void fitOnScreen(int& x, int& y, int width, int height)
{
    const QRect r(x, y, std::max(1, width), std::max(1, height));
    QRect best;
    int64_t bestArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(r);
        const int64_t area = int64_t(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea)
            best = s->availableGeometry(), bestArea = area;
    }
    if (best.isNull()) {
        int sx = 0, sy = 0, sw = 0, sh = 0;
        primaryScreenArea(sx, sy, sw, sh);
        best = QRect(sx, sy, sw, sh);
    }
    // Larger than the screen: its top left corner, where the title and the menu are.
    x = std::clamp(r.x(), best.x(), std::max(best.x(), best.x() + best.width() - r.width()));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    y = std::clamp(r.y(), best.y(), std::max(best.y(), best.y() + best.height() - r.height()));
}

bool screenPixel(int x, int y, uint8_t rgb[3])
{
    QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
    if (!s)
        return false;
    // grabWindow counts from the screen's own corner, so the desktop position is shifted by the
    // screen's origin.
    const QImage image = s->grabWindow(0, x - s->geometry().x(), y - s->geometry().y(), 1, 1).toImage();
    if (image.isNull())
        return false;
    const QColor c = image.pixelColor(0, 0);
    rgb[0] = static_cast<uint8_t>(c.red());
    rgb[1] = static_cast<uint8_t>(c.green());
    rgb[2] = static_cast<uint8_t>(c.blue());
    return true;
}

} // namespace Platform
