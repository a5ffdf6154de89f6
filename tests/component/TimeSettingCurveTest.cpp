// The arithmetic of the time-curve editor: reading and writing curve values, new points,
// the drag constraints and the plotted line.
#include <gtest/gtest.h>

#include <vector>

#include "component/TimeCurveEdit.h"

namespace {

using Component::ControlAnchor;
namespace Curve = Component::TimeCurveEdit;
using Points = std::vector<ControlAnchor>;

const Points kStraight{{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}};

struct LoadCase {
    const char* name;
    std::vector<double> values;
    Points points;
    std::vector<double> built; // what the points write back
};

TEST(TimeSettingCurve, LoadAndBuild)
{
    const LoadCase cases[] = {
        {"empty", {}, kStraight, {}},
        {"six values are no curve", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, kStraight, {}},
        {"three values", {0.1, 0.2, 0.3}, kStraight, {}},
        {"four values: corner handles", {0.5, 0.1, 0.2, 0.7}, {{0, 0, 0.5, 0.1}, {1, 1, 0.2, 0.7}},
            {0.5, 0.1, 0.2, 0.7}},
        {"four diagonal handles: the straight line", {0.3, 0.3, 0.1, 0.1}, {{0, 0, 0.3, 0.3}, {1, 1, 0.1, 0.1}},
            {}},
        {"two points off the corners", {0, 0.2, 0.1, 0, 1, 1, 0.1, 0}, {{0, 0.2, 0.1, 0}, {1, 1, 0.1, 0}},
            {0, 0.2, 0.1, 0, 1, 1, 0.1, 0}},
        {"three points", {0, 0, 0.2, 0, 0.5, 0.8, 0.2, 0, 1, 1, 0.2, 0},
            {{0, 0, 0.2, 0}, {0.5, 0.8, 0.2, 0}, {1, 1, 0.2, 0}}, {0, 0, 0.2, 0, 0.5, 0.8, 0.2, 0, 1, 1, 0.2, 0}},
        {"out of order: sorted", {1, 1, 0.2, 0, 0.5, 0.8, 0.2, 0, 0, 0, 0.2, 0},
            {{0, 0, 0.2, 0}, {0.5, 0.8, 0.2, 0}, {1, 1, 0.2, 0}}, {0, 0, 0.2, 0, 0.5, 0.8, 0.2, 0, 1, 1, 0.2, 0}},
        {"ends off 0 and 1: pinned", {0.1, 0, 0.2, 0, 0.5, 0.8, 0.2, 0, 0.9, 1, 0.2, 0},
            {{0, 0, 0.2, 0}, {0.5, 0.8, 0.2, 0}, {1, 1, 0.2, 0}}, {0, 0, 0.2, 0, 0.5, 0.8, 0.2, 0, 1, 1, 0.2, 0}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Points points = Curve::load(c.values);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(Curve::build(points), c.built);
    }
    EXPECT_EQ(Curve::build({}), std::vector<double>{});
}

TEST(TimeSettingCurve, NewPointsAndDeletes)
{
    Points points = kStraight;
    // The third point gets the handle 1/5, the fourth 1/6; they go in x order.
    Curve::addPoint(points, 0.6, 0.3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], (ControlAnchor{0.6, 0.3, 0.2, 0}));
    Curve::addPoint(points, 0.2, 1.5);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1], (ControlAnchor{0.2, 1, 1.0 / 6, 0}));
    // On the x of a point: 1e-7 to its right.
    Curve::addPoint(points, 0.6, 0.5);
    EXPECT_DOUBLE_EQ(points[3].x, 0.6 + 1e-7);
    EXPECT_EQ(points[2].x, 0.6);
    // At the very end: kept inside and off the last point.
    Curve::addPoint(points, 2, 0);
    EXPECT_DOUBLE_EQ(points[4].x, 1 - 1e-7);
    EXPECT_EQ(points.back().x, 1);
    // Ends are never deleted.
    EXPECT_FALSE(Curve::deletePoint(points, 0));
    EXPECT_FALSE(Curve::deletePoint(points, int32_t(points.size()) - 1));
    EXPECT_TRUE(Curve::deletePoint(points, 1));
    EXPECT_EQ(points.size(), 5u);
}

TEST(TimeSettingCurve, DragsKeepOrderAndUnitSquare)
{
    const Curve::Plot plot{200, 100};
    Points points{{0, 0, 0.25, 0.25}, {0.4, 0.5, 0.1, 0.1}, {0.5, 0.5, 0.1, 0.1}, {1, 1, 0.25, 0.25}};
    // An inner point dragged past its right neighbour stops 1e-7 before it.
    Curve::dragTo(points, {Curve::kInnerPoint, 1}, points[1], 100, 0, plot, false);
    EXPECT_DOUBLE_EQ(points[1].x, 0.5 - 1e-7);
    EXPECT_LT(points[1].x, points[2].x);
    // Shift on a diagonal drag moves it sideways only.
    points[1] = {0.4, 0.5, 0.1, 0.1};
    Curve::dragTo(points, {Curve::kInnerPoint, 1}, points[1], -10, -10, plot, true);
    EXPECT_DOUBLE_EQ(points[1].x, 0.35);
    EXPECT_DOUBLE_EQ(points[1].y, 0.5);
    // An end point moves only up and down, inside 0..1, its handle cut to stay inside.
    Curve::dragTo(points, {Curve::kEndPoint, 0}, points[0], 50, -80, plot, false);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_DOUBLE_EQ(points[0].y, 0.8);
    EXPECT_DOUBLE_EQ(points[0].hy, 0.2);
    // Outgoing handle: right and up; Shift makes it exactly horizontal or vertical.
    const ControlAnchor first = points[0];
    Curve::dragTo(points, {Curve::kOutHandle, 0}, first, 20, 5, plot, false);
    EXPECT_DOUBLE_EQ(points[0].hx, first.hx + 0.1);
    EXPECT_DOUBLE_EQ(points[0].hy, first.hy - 0.05);
    Curve::dragTo(points, {Curve::kOutHandle, 0}, first, 20, 5, plot, true);
    EXPECT_EQ(points[0].hy, 0);
    // Incoming handle of the last point: the mirror, never a negative hx.
    const ControlAnchor last = points[3];
    Curve::dragTo(points, {Curve::kInHandle, 3}, last, 100, 0, plot, false);
    EXPECT_EQ(points[3].hx, 0);
    // A plot without area divides by nothing.
    Curve::dragTo(points, {Curve::kInnerPoint, 1}, points[1], 5, 5, {0, 0}, false);
    EXPECT_GT(points[1].x, points[0].x);
    EXPECT_LT(points[1].x, points[2].x);
}

TEST(TimeSettingCurve, HitTestFindsHandlesBeforePoints)
{
    const Curve::Plot plot{200, 100};
    Points points{{0, 0, 0, 0}, {1, 1, 0.25, 0.25}};
    // The first point's handle has no length: a press there takes the handle.
    EXPECT_EQ(Curve::hitTest(points, plot, 10, 110), (Curve::Hit{Curve::kOutHandle, 0}));
    EXPECT_EQ(Curve::hitTest(points, plot, 210, 10), (Curve::Hit{Curve::kEndPoint, 1}));
    EXPECT_EQ(Curve::hitTest(points, plot, 160, 35), (Curve::Hit{Curve::kInHandle, 1}));
    EXPECT_EQ(Curve::hitTest(points, plot, 100, 60), (Curve::Hit{}));
    EXPECT_EQ(Curve::hitTest({points[0]}, plot, 10, 110), (Curve::Hit{}));
}

TEST(TimeSettingCurve, PlotLineHasAStepAtAnyWidth)
{
    for (const int32_t width : {0, 1, 2, 3, 300}) {
        const auto line = Curve::plotLine(kStraight, {width, 50});
        ASSERT_GE(line.size(), 2u) << width;
        EXPECT_DOUBLE_EQ(line.front().second, 60);
        EXPECT_NEAR(line.back().second, 10, 1e-4);
    }
    EXPECT_EQ(Curve::plotLine(kStraight, {300, 50}).size(), 101u);
    EXPECT_NEAR(Curve::valueAt(kStraight, 0.3), 0.3, 1e-5);
}

} // namespace
