#pragma once
// A circle as a path, for the small round marks that widgets fill.
#include "platform/draw/DrawPath.h"

namespace Platform {

// A closed circle about (x, y): one figure of two half arcs. A circle centred on a pixel's
// middle has its centre at the pixel's corner + 0.5.
DrawPath circlePath(double x, double y, double radius);

} // namespace Platform
