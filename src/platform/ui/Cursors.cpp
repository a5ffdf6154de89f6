/*
 * Maps each cursor shape the program can ask for to a Qt cursor. Most shapes take one of Qt's
 * standard cursors, while three are painted into small pixmaps on first use and then kept for the
 * rest of the run.
 */
#include "platform/ui/Cursors.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace Platform {

namespace {

// The program's own cursors: 32 x 32, hot spot (16, 9), black with a white edge.
QCursor programCursor(CursorShape shape)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    // The middle of the hot spot's pixel (16, 9), so that the drawing is symmetric about the point
    // that is reported.
    const QPointF c(16.5, 9.5);
    if (shape == CursorShape::ColorPick) {
        // A white edge under a black cross with an open centre.
        for (const QPen& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
            // Each arm runs from 2 to 7 units off the centre, which leaves the pixel being picked
            // uncovered. The wide white pass must come first, or it would hide the black one.
            p.setPen(pen);
            p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() - 2, c.y()));
            p.drawLine(QPointF(c.x() + 2, c.y()), QPointF(c.x() + 7, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() - 2));
            p.drawLine(QPointF(c.x(), c.y() + 2), QPointF(c.x(), c.y() + 7));
        }
    } else {
        const bool vertical = shape == CursorShape::VerticalDrag;
        // dir is -1 or 1 and picks the side of the centre. For the vertical shape and -1 the tip
        // is at (16.5, 1.5) and the base lies at y 7.5, from x 11.5 to 21.5.
        auto triangle = [&](float dir) {
            QPolygonF t;
            if (vertical)
                t << QPointF(c.x(), c.y() + dir * 8) << QPointF(c.x() - 5, c.y() + dir * 2)
                  << QPointF(c.x() + 5, c.y() + dir * 2);
            else
                t << QPointF(c.x() + dir * 8, c.y()) << QPointF(c.x() + dir * 2, c.y() - 5)
                  << QPointF(c.x() + dir * 2, c.y() + 5);
            p.drawPolygon(t);
        };
        triangle(-1.0f);
        triangle(1.0f);
    }
    // Painting has to end before the pixmap is handed to the cursor and before it goes out of
    // scope.
    p.end();
    return QCursor(pixmap, 16, 9);
}

} // namespace

QCursor cursorOf(CursorShape shape)
{
    switch (shape) {
    case CursorShape::Hidden: return QCursor(Qt::BlankCursor);
    case CursorShape::Arrow: return QCursor(Qt::ArrowCursor);
    case CursorShape::SizeWE: return QCursor(Qt::SizeHorCursor);
    case CursorShape::SizeNS: return QCursor(Qt::SizeVerCursor);
    case CursorShape::SizeAll: return QCursor(Qt::SizeAllCursor);
    case CursorShape::Hand: return QCursor(Qt::PointingHandCursor);
    case CursorShape::IBeam: return QCursor(Qt::IBeamCursor);
    case CursorShape::Forbidden: return QCursor(Qt::ForbiddenCursor);
    case CursorShape::Wait: return QCursor(Qt::WaitCursor);
    case CursorShape::AppStarting: return QCursor(Qt::BusyCursor);
    case CursorShape::LimitHorizontal: return QCursor(Qt::SplitVCursor);
    case CursorShape::LimitVertical: return QCursor(Qt::SplitHCursor);
    case CursorShape::SliderHover:
    case CursorShape::ColorPick:
    case CursorShape::VerticalDrag: {
        // Built on the first request and not at program start, because a pixmap needs the running
        // GUI application. The index below must follow the order of this list.
        static QCursor made[3] = {programCursor(CursorShape::SliderHover), programCursor(CursorShape::ColorPick),
            programCursor(CursorShape::VerticalDrag)};
        return made[shape == CursorShape::SliderHover ? 0 : shape == CursorShape::ColorPick ? 1 : 2];
    }
    }
    // Reached only for a value outside the cases above; the switch has no default.
    return QCursor(Qt::ArrowCursor);
}

} // namespace Platform
