#pragma once
// The time-control curve of numeric items, movements and easing presets: doubles read in
// groups of four that remap the object's progress.
//   4 values a, b, c, d: one cubic Bezier from (0, 0) to (1, 1) with control points (a, b)
//     and (1 - c, 1 - d);
//   8, 12, ... values: key points (x, y) with handles (hx, hy), one cubic per segment;
//   anything else: no curve.
#include <span>

namespace Effect::TimeCurve {

// (1 - s)^3 p0 + 3 s (1 - s)^2 c1 + 3 s^2 (1 - s) c2 + s^3 p1.
inline double bezier(double p0, double c1, double c2, double p1, double s)
{
    const double r = 1 - s;
    return r * r * r * p0 + 3 * s * r * r * c1 + 3 * s * s * r * c2 + s * s * s * p1;
}

bool isCurve(std::span<const double> curve);
// t remapped through the curve (unchanged when it is not one). Not clamped; constant after
// the last key point.
double evaluate(std::span<const double> curve, double t);

} // namespace Effect::TimeCurve
