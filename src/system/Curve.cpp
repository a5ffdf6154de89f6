// Curve solvers shared by the movements and the script interface.
#include "system/Text.h"

#include <algorithm>
#include <cmath>

namespace System::Curve {
namespace {

Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator*(double s, const Point3& a) { return {s * a.x, s * a.y, s * a.z}; }
Point3 operator/(const Point3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }
double length(const Point3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

} // namespace

double solveBezier(double x0, double x1, double x2, double x3, double x, double tolerance)
{
    double span = x3 - x0;
    // Written this way round so that a NaN span also ends here.
    if (!(span > 0))
        return 0.5;
    double u = std::clamp((x - x0) / span, 0.0, 1.0);
    // Handles kept between the ends stop x from running backwards, so t grows with x.
    double a = std::clamp((x1 - x0) / span, 0.0, 1.0);
    double b = std::clamp((x2 - x0) / span, 0.0, 1.0);
    // Newton's method on the x polynomial of the normalised curve, from t = u.
    double t = u;
    for (int step = 0; step < 64; ++step) {
        double s = 1 - t;
        double f = 3 * a * t * s * s + 3 * b * t * t * s + t * t * t - u;
        // The tolerance is a fraction of the span, not a distance in the caller's units.
        if (std::fabs(f) < tolerance)
            break;
        double slope = a * (3 - 12 * t + 9 * t * t) + b * (6 * t - 9 * t * t) + 3 * t * t;
        if (slope == 0)
            break;
        // With ends 0 and 100, handles 0 and 100 and x = 25, t = 0.25 gives f = -0.09375 and slope
        // 1.125, so the next t is about 0.333.
        t -= f / slope;
    }
    return t;
}

Point3 interpolateSpline(double t, const Point3& previous, const Point3& start, const Point3& end,
    const Point3& next)
{
    double d01 = length(start - previous);
    double d12 = length(end - start);
    double d23 = length(next - end);
    if (d12 == 0)
        return start;
    // Both terms have length d01 * d12, so the tangent halves the angle between the neighbouring
    // chords however uneven they are. For points at 0, 10, 20 and 30 on a line, c1 and c2 are both
    // 15.
    Point3 c1 = start + (d01 * (end - start) + d12 * (start - previous)) / (2 * (d12 + d01));
    Point3 c2 = end - (d12 * (next - end) + d23 * (end - start)) / (2 * (d23 + d12));
    double s = 1 - t;
    return (s * s * s) * start + (3 * s * s * t) * c1 + (3 * s * t * t) * c2 + (t * t * t) * end;
}

double smoothControl(double previous, double current, double next)
{
    double s = (current - next) * (current - next) + (previous - current) * (previous - current);
    double e = (next - previous) * (next - previous) + s;
    // Nearly equal values would divide by almost zero.
    if (e < 1)
        return current;
    // For 0, 10, 20: s = 200, e = 600, giving about 13.33. As s never exceeds e, the shift is at
    // most half of next - previous.
    return current + 0.5 * (next - previous) * s / e;
}

} // namespace System::Curve
