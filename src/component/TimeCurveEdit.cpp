/*
 * Turns stored curve values into anchors, lets a press pick an anchor or handle and a drag rewrite
 * it, and turns the anchors back into values. Nothing is kept here between calls: the caller holds
 * the points, the hit and the copy of the anchor taken at the press. hitTest, dragTo and valueAt
 * rely on the points being in ascending x with the two ends first and last, the order that load,
 * addPoint and dragTo leave behind. For display, plotLine samples valueAt across the plot's width.
 */
#include "component/TimeCurveEdit.h"

#include <algorithm>
#include <cmath>

#include "effect/TimeCurve.h"
#include "system/Text.h"

namespace Component::TimeCurveEdit {

namespace {

constexpr double kSolveTolerance = 1e-6;
constexpr int32_t kHitRange = 12;
// Equal hx and hy put both control points on the diagonal, so these two anchors draw y = x. build
// stores them as an empty list, which load turns back into them.
constexpr ControlAnchor kStart{0, 0, 0.25, 0.25};
constexpr ControlAnchor kEnd{1, 1, 0.25, 0.25};

// Truncates, so a distance of 11.9 counts as 11 and still hits, while 12.0 is already outside
// because hitTest compares with a strict less-than.
int32_t distance(double ax, double ay, double bx, double by)
{
    return static_cast<int32_t>(std::hypot(ax - bx, ay - by));
}

// For a handle component c of a point at v: u is the length allowed towards 1, w towards 0.
// The handle is cut only when it leaves 0..1 on both sides, then to the longer allowance.
double cutInner(double c, double v)
{
    // With v 0.8 and c 0.5, u is 0.2 and w is 0.5, so the handle stays at 0.5 although its right
    // end leaves the square. With c 0.9, w is 0.8 and the handle is cut to that. A negative c
    // gives negative allowances, hence the comparison of absolute values.
    const double u = std::clamp(v + c, 0.0, 1.0) - v;
    const double w = v - std::clamp(v - c, 0.0, 1.0);
    return std::abs(w) < std::abs(u) ? u : w;
}

} // namespace

std::vector<ControlAnchor> load(std::span<const double> values)
{
    const size_t n = values.size();
    if (n < 4 || n % 4 != 0)
        return {kStart, kEnd};
    // Four values are the handles of the two corners, never a single point with its coordinates.
    if (n == 4)
        return {{0, 0, values[0], values[1]}, {1, 1, values[2], values[3]}};
    std::vector<ControlAnchor> points;
    points.reserve(n / 4);
    for (size_t i = 0; i < n; i += 4)
        points.push_back({values[i], values[i + 1], values[i + 2], values[i + 3]});
    std::stable_sort(points.begin(), points.end(), [](const ControlAnchor& a, const ControlAnchor& b) {
        return a.x < b.x;
    });
    // Must follow the sort, since only then are front and back the outermost points. Their y is
    // kept.
    points.front().x = 0;
    points.back().x = 1;
    return points;
}

std::vector<double> build(const std::vector<ControlAnchor>& points)
{
    if (points.size() < 2)
        return {};
    if (points.size() == 2) {
        const ControlAnchor& a = points[0];
        const ControlAnchor& b = points[1];
        // Exact comparison works because load and dragTo assign the ends' x as 0 and 1, and the
        // clamp of y yields exactly 0 or 1 at the limits. A corner moved off its y falls through
        // to the form with 8 values.
        if (a.x == 0 && a.y == 0 && b.x == 1 && b.y == 1) {
            // The curve is y = x whatever the handle lengths, so the lengths are dropped and come
            // back from load as 0.25.
            if (a.hx == a.hy && b.hx == b.hy)
                return {};
            return {a.hx, a.hy, b.hx, b.hy};
        }
    }
    std::vector<double> values;
    values.reserve(points.size() * 4);
    for (const ControlAnchor& p : points)
        values.insert(values.end(), {p.x, p.y, p.hx, p.hy});
    return values;
}

Hit hitTest(const std::vector<ControlAnchor>& points, const Plot& plot, int32_t mx, int32_t my)
{
    Hit hit;
    if (points.size() < 2)
        return hit;
    int32_t best = kHitRange;
    const size_t last = points.size() - 1;
    for (size_t i = 0; i <= last; ++i) {
        const ControlAnchor& p = points[i];
        const double x = plot.px(p.x), y = plot.py(p.y);
        // Pixel y grows downwards while curve y grows upwards, hence the minus.
        const double hx = plot.xs * p.hx, hy = -plot.ys * p.hy;
        const auto consider = [&](int32_t d, int32_t kind) {
            // Strictly nearer, so the first one considered wins a tie: a handle of length zero is
            // picked before its own point, and can thus be pulled out again.
            if (d < best) {
                hit = {kind, static_cast<int32_t>(i)};
                best = d;
            }
        };
        // The first point has no segment to its left and the last none to its right, so each
        // offers one handle only.
        if (i != last)
            consider(distance(mx, my, x + hx, y + hy), kOutHandle);
        if (i != 0)
            consider(distance(mx, my, x - hx, y - hy), kInHandle);
        consider(distance(mx, my, x, y), i == 0 || i == last ? kEndPoint : kInnerPoint);
    }
    return hit;
}

// Works from the pressed anchor and the whole offset rather than from the previous move, so
// rounding and clamping do not add up over a drag. The kind first sets the raw position, then
// shift and snap adjust it, and the limits come last so that neither can break them.
void dragTo(std::vector<ControlAnchor>& points, const Hit& drag, const ControlAnchor& pressed, double dx, double dy,
    const Plot& plot, bool shift, const std::function<void(ControlAnchor&)>& snap)
{
    if (drag.index < 0 || size_t(drag.index) >= points.size())
        return;
    const size_t i = size_t(drag.index), last = points.size() - 1;
    // A plot without area moves nothing rather than dividing by zero.
    const double xs = std::max(plot.xs, 1), ys = std::max(plot.ys, 1);
    ControlAnchor& p = points[i];
    switch (drag.kind) {
    case kEndPoint:
        p.y = pressed.y - dy / ys;
        break;
    case kInnerPoint:
        // Zeroes the smaller offset, so the point follows the main direction of the drag. Equal
        // offsets keep dx.
        if (shift)
            (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
        p.x = pressed.x + dx / xs;
        p.y = pressed.y - dy / ys;
        break;
    case kInHandle:
        // The in-handle ends at (x - hx, y - hy), so pulling it left lengthens hx. The signs are
        // the reverse of the out-handle's.
        p.hx = pressed.hx - dx / xs;
        p.hy = pressed.hy + dy / ys;
        break;
    case kOutHandle:
        p.hx = pressed.hx + dx / xs;
        p.hy = pressed.hy - dy / ys;
        break;
    default:
        return;
    }
    if (drag.kind == kInHandle || drag.kind == kOutHandle) {
        // Compared in pixels, so the axis that looks longer stays. On a 200 by 100 plot, hx 0.2
        // and hy 0.3 are 40 and 30 pixels, and hy is zeroed.
        if (shift)
            (std::abs(ys * p.hy) > std::abs(xs * p.hx) ? p.hx : p.hy) = 0;
    } else if (snap) {
        snap(p);
    }

    if (i == 0) {
        p.x = 0;
    } else if (i == last) {
        p.x = 1;
    } else {
        double low = points[i - 1].x + kNeighbourGap, high = points[i + 1].x - kNeighbourGap;
        // Neighbours less than two gaps apart leave no room. The midpoint is used then, which also
        // meets std::clamp's demand that low is not above high.
        if (low > high)
            low = high = (low + high) / 2;
        p.x = std::clamp(p.x, low, high);
    }
    p.y = std::clamp(p.y, 0.0, 1.0);
    p.hx = std::max(p.hx, 0.0);
    if (i == 0) {
        p.hx = std::min(p.hx, 1.0);
        // Only the outgoing end counts at the first point: y 0.8 with hy 0.5 is cut to 0.2. The
        // last point does the same with its incoming end, y - hy.
        p.hy = std::clamp(p.y + p.hy, 0.0, 1.0) - p.y;
    } else if (i == last) {
        p.hx = std::min(p.hx, 1.0);
        p.hy = p.y - std::clamp(p.y - p.hy, 0.0, 1.0);
    } else {
        p.hx = cutInner(p.hx, p.x);
        p.hy = cutInner(p.hy, p.y);
    }
}

void addPoint(std::vector<ControlAnchor>& points, double x, double y)
{
    const double clamped = std::clamp(x, kNeighbourGap, 1 - kNeighbourGap);
    y = std::clamp(y, 0.0, 1.0);
    const auto taken = [&](double at) {
        return std::any_of(points.begin(), points.end(), [at](const ControlAnchor& p) { return p.x == at; });
    };
    const auto inside = [](double at) { return at > 0 && at < 1; };
    x = clamped;
    // Searches to the right for a free x, then to the left, each time from the clamped position. A
    // click exactly on a point at 0.5 puts the new one at 0.5 + 1e-7.
    for (const double step : {kNeighbourGap, -kNeighbourGap}) {
        x = clamped;
        while (taken(x) && inside(x + step))
            x += step;
        if (!taken(x))
            break;
        x = clamped;
    }
    // Uses the count before the insertion: the first point added to a bare curve gets 1 / 5 = 0.2.
    // With hy 0 the curve passes through it level.
    const double handle = 1.0 / double(points.size() + 3);
    points.push_back({x, y, handle, 0});
    std::stable_sort(points.begin(), points.end(), [](const ControlAnchor& a, const ControlAnchor& b) {
        return a.x < b.x;
    });
}

bool deletePoint(std::vector<ControlAnchor>& points, int32_t index)
{
    if (index <= 0 || size_t(index) + 1 >= points.size())
        return false;
    points.erase(points.begin() + index);
    return true;
}

double valueAt(const std::vector<ControlAnchor>& points, double x)
{
    if (points.size() < 2)
        return x;
    size_t k = 0;
    // Stops at the last segment so that k + 1 stays valid. An x exactly on an inner point belongs
    // to the segment on its left.
    while (k + 2 < points.size() && x > points[k + 1].x)
        ++k;
    const ControlAnchor& p = points[k];
    const ControlAnchor& q = points[k + 1];
    // The segment is a Bezier in x and y alike: t is solved from the x coordinates, then y is
    // evaluated at that t.
    const double t = System::Curve::solveBezier(p.x, p.x + p.hx, q.x - q.hx, q.x, x, kSolveTolerance);
    return Effect::TimeCurve::bezier(p.y, p.y + p.hy, q.y - q.hy, q.y, t);
}

std::vector<std::pair<double, double>> plotLine(const std::vector<ControlAnchor>& points, const Plot& plot)
{
    std::vector<std::pair<double, double>> line;
    if (points.size() < 2)
        return line;
    // A width of 300 gives 100 steps and 101 samples, as both ends are included.
    const int32_t steps = std::max(plot.xs / 3, 1);
    line.reserve(size_t(steps) + 1);
    for (int32_t j = 0; j <= steps; ++j) {
        const double x = double(j) / steps;
        line.emplace_back(plot.px(x), plot.py(valueAt(points, x)));
    }
    return line;
}

} // namespace Component::TimeCurveEdit
