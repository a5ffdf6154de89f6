// The preview's XY grid as lines of the handle list.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "anchor/GridLines.h"

namespace {

// Vertical lines are kept by their x and horizontal ones by their y, in the normalised frame from
// -1 to 1.
struct Lines {
    std::vector<float> xs, ys;
};

Lines gridOf(int32_t w, int32_t h, const Anchor::GridSettings& grid)
{
    Anchor::AnchorList list;
    Anchor::addGridLines(list, w, h, grid);
    Lines out;
    for (const Anchor::AnchorItem& item : list.items) {
        EXPECT_EQ(item.kind, Anchor::kGridLine);
        EXPECT_EQ(item.flags, Anchor::Flag::kSnapTarget);
        EXPECT_EQ(item.snapPoints.size(), 2u);
        // A vertical line has exactly the same x at both ends; any other line is taken as
        // horizontal.
        if (item.points[0].x == item.points[1].x)
            out.xs.push_back(item.points[0].x);
        else
            out.ys.push_back(item.points[0].y);
    }
    // Sorting makes the comparison independent of the order in which the lines are added.
    std::sort(out.xs.begin(), out.xs.end());
    std::sort(out.ys.begin(), out.ys.end());
    return out;
}

TEST(GridLines, StepsExtraAxesAndLimits)
{
    struct Case {
        const char* what;
        Anchor::GridSettings grid;
        std::vector<float> xs, ys;
    };
    // The frame is 200 x 100, so a pixel x becomes x / 100 - 1 and a pixel y becomes y / 50 - 1.
    // Axis 50 gives -0.5, and -50 means 200 - 50 = 150, which gives 0.5.
    const Case cases[] = {
        {"a step of exactly half the frame reaches both edges", {100, 50, {}, {}}, {-1, 0, 1}, {-1, 0, 1}},
        {"a step below 8 pixels draws no regular lines", {7, 7, {}, {}}, {}, {}},
        {"extra axes count from the left and top, negative ones from the right and bottom",
            {0, 0, {50, -50}, {25, -25}}, {-0.5f, 0.5f}, {-0.5f, 0.5f}},
        {"an extra axis beyond the frame adds no line", {0, 0, {250, -201}, {101}}, {}, {}},
    };
    for (const Case& c : cases) {
        const Lines lines = gridOf(200, 100, c.grid);
        EXPECT_EQ(lines.xs, c.xs) << c.what;
        EXPECT_EQ(lines.ys, c.ys) << c.what;
    }
}

} // namespace
