/*
 * Turns grid settings into line items whose coordinates run from -1 to 1, with y pointing up.
 * Regular lines go out in pairs from the centre until they leave the frame; extra lines are
 * measured from an edge and dropped when outside. Each item carries its two ends both as drawn
 * points and as snap points.
 */
#include "anchor/GridLines.h"

namespace Anchor {

namespace {

// A grid step finer than this would fill the picture with lines.
constexpr int32_t kMinimumStep = 8;

void addLine(AnchorList& list, Point2 a, Point2 b)
{
    AnchorItem& item = list.items.emplace_back(kGridLine, Flag::kSnapTarget, nullptr, nullptr, 0);
    item.points = {a, b};
    item.snapPoints = {a, b};
}

bool inFrame(float v)
{
    return v >= -1.0f && v <= 1.0f;
}

} // namespace

void addGridLines(AnchorList& list, int32_t frameWidth, int32_t frameHeight, const GridSettings& grid)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const double hx = frameWidth / 2.0, hy = frameHeight / 2.0;
    const auto vertical = [&](float x) { addLine(list, {x, 1}, {x, -1}); };
    const auto horizontal = [&](float y) { addLine(list, {1, y}, {-1, y}); };
    if (grid.width >= kMinimumStep) {
        vertical(0);
        // Width 1920 and step 500 give hx 960, so k = 1 lands at ±0.52 and k = 2 at 1.04 ends the
        // loop. A step of 0 would never end it, which the minimum rules out.
        for (int64_t k = 1; k * grid.width / hx <= 1.0; ++k) {
            vertical(float(k * grid.width / hx));
            vertical(float(-k * grid.width / hx));
        }
    }
    if (grid.height >= kMinimumStep) {
        horizontal(0);
        for (int64_t k = 1; k * grid.height / hy <= 1.0; ++k) {
            horizontal(float(k * grid.height / hy));
            horizontal(float(-k * grid.height / hy));
        }
    }
    for (const int32_t p : grid.extraX) {
        // With hx 960, 480 gives -0.5 and -480 gives 0.5; 0 is the left edge.
        const double x = p >= 0 ? p / hx - 1 : p / hx + 1;
        if (inFrame(float(x)))
            vertical(float(x));
    }
    for (const int32_t q : grid.extraY) {
        const double y = q >= 0 ? -(q / hy - 1) : -(q / hy + 1);
        if (inFrame(float(y)))
            horizontal(float(y));
    }
}

} // namespace Anchor
