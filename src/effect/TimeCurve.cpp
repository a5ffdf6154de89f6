/*
 * Remaps a time through a Bezier curve by solving the x cubic for its parameter and then
 * evaluating the y cubic at that parameter; input that is no curve gives the time back unchanged.
 */
#include "effect/TimeCurve.h"

#include "system/Text.h"

namespace Effect::TimeCurve {

namespace {
constexpr double kTolerance = 0.000001;

} // namespace

bool isCurve(std::span<const double> curve)
{
    return curve.size() >= 4 && curve.size() % 4 == 0;
}

double evaluate(std::span<const double> c, double t)
{
    if (!isCurve(c))
        return t;
    if (c.size() == 4) {
        const double s = System::Curve::solveBezier(0, c[0], 1 - c[2], 1, t, kTolerance);
        const double r = 1 - s;
        return 3 * s * r * r * c[1] + 3 * s * s * r * (1 - c[3]) + s * s * s;
    }
    const size_t keys = c.size() / 4;
    const auto x = [&](size_t k) { return c[k * 4]; };
    const auto y = [&](size_t k) { return c[k * 4 + 1]; };
    const auto hx = [&](size_t k) { return c[k * 4 + 2]; };
    const auto hy = [&](size_t k) { return c[k * 4 + 3]; };
    // Starts at 1 so that a time before the first key uses the first segment. Keys at 0, 0.5 and 1
    // with t 0.7 stop at m 2, the segment from 0.5 to 1.
    size_t m = 1;
    while (m < keys && x(m) < t)
        ++m;
    if (m == keys)
        return y(keys - 1);
    const double s = System::Curve::solveBezier(x(m - 1), x(m - 1) + hx(m - 1), x(m) - hx(m), x(m), t, kTolerance);
    return bezier(y(m - 1), y(m - 1) + hy(m - 1), y(m) - hy(m), y(m), s);
}

} // namespace Effect::TimeCurve
