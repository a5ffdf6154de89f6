/*
 * Builds a circle from two half arcs, since arcTo draws nothing when start and end coincide.
 */
#include "platform/draw/DrawCircle.h"

namespace Platform {

DrawPath circlePath(double x, double y, double radius)
{
    DrawPath path;
    path.moveTo(x + radius, y);
    path.arcTo(x - radius, y, radius, radius, 0, false, true);
    path.arcTo(x + radius, y, radius, radius, 0, false, true);
    path.closeFigure();
    return path;
}

} // namespace Platform
