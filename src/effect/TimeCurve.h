#pragma once
// The time-control curve of numeric items, movements and easing presets: doubles read in
// groups of four that remap the object's progress.
//   4 values a, b, c, d: one cubic Bezier from (0, 0) to (1, 1) with control points (a, b)
//     and (1 - c, 1 - d);
//   8, 12, ... values: key points (x, y) with handles (hx, hy), one cubic per segment;
//   anything else: no curve.
#include <span>

namespace Effect::TimeCurve {

bool isCurve(std::span<const double> curve);
// t remapped through the curve (unchanged when it is not one). Not clamped; constant after
// the last key point.
double evaluate(std::span<const double> curve, double t);

} // namespace Effect::TimeCurve
