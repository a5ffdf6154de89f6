#pragma once
// The arithmetic of the time-curve editor, apart from the window: the points read from and
// written to an item's curve values, the hit test, the drag constraints, new points and the
// plotted line. The curve runs from x 0 (the object's start) to x 1 (its end); y is the
// progress of the movement.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Component {

// A point (x, y) and its handle vector (hx, hy), shared by both sides: the segment to the
// right leaves towards (x + hx, y + hy), the one from the left arrives from (x - hx, y - hy).
struct ControlAnchor {
    double x = 0, y = 0, hx = 0, hy = 0;
    bool operator==(const ControlAnchor&) const = default;
};

namespace TimeCurveEdit {

// Neighbouring points never come closer than this on the x axis.
constexpr double kNeighbourGap = 1e-7;
// Margin of the plot inside the control, on every side.
constexpr int32_t kMargin = 10;

enum HoverKind : int32_t { kNone = 0, kEndPoint = 1, kInnerPoint = 2, kInHandle = 3, kOutHandle = 4 };

struct Hit {
    int32_t kind = kNone;
    int32_t index = -1;
    bool operator==(const Hit&) const = default;
};

// Plot size in pixels: the control less its margins.
struct Plot {
    int32_t xs = 0, ys = 0;
    double px(double x) const { return kMargin + xs * x; }
    double py(double y) const { return kMargin + (1 - y) * ys; }
};

// The points of stored curve values: the straight line for no curve (empty, or a count that
// is not a positive multiple of 4); the two corners with the handles of 4 values; else one
// point per 4 values. Points out of order are sorted and the ends pinned to x 0 and 1, so
// that they can be edited; the values themselves are left as they are.
std::vector<ControlAnchor> load(std::span<const double> values);
// The stored form of the points: empty for the straight line, 4 values while only the corner
// handles differ from it, else x, y, hx, hy of every point.
std::vector<double> build(const std::vector<ControlAnchor>& points);

// The handle end or point under the mouse (control pixels), nearest first, within 12 pixels.
Hit hitTest(const std::vector<ControlAnchor>& points, const Plot& plot, int32_t mx, int32_t my);

// Moves the dragged part by the pixel offset from the press. pressed: the anchor as it was at
// the press. snap runs on points (not on handles) before the constraints keep the order of
// the points, the ends at x 0 and 1 and the curve inside the unit square.
void dragTo(std::vector<ControlAnchor>& points, const Hit& drag, const ControlAnchor& pressed, double dx, double dy,
    const Plot& plot, bool shift, const std::function<void(ControlAnchor&)>& snap = {});
// A new inner point near (x, y) with the handle (1 / (n + 3), 0), never on the x of another
// point; returns the points in order.
void addPoint(std::vector<ControlAnchor>& points, double x, double y);
// Removes an inner point; the ends stay. False when nothing was removed.
bool deletePoint(std::vector<ControlAnchor>& points, int32_t index);

// y of the curve at x.
double valueAt(const std::vector<ControlAnchor>& points, double x);
// The plotted line in control pixels: one sample every third pixel of the plot's width, and
// at least one step, however narrow the plot.
std::vector<std::pair<double, double>> plotLine(const std::vector<ControlAnchor>& points, const Plot& plot);

} // namespace TimeCurveEdit
} // namespace Component
