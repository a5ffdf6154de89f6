/*
 * Records eight closed figures as path commands, one slot per kind, each with its own reference
 * box and stroke ratio. The constructor fills the slots, partly through helpers that place corners
 * on a circle or take them from a list. No geometry is built here: an outline's commands are
 * replayed later, scaled to the rectangle asked for.
 */
#include "resource/FigureOutlines.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <numbers>

namespace Resource {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Corners sit on the unit circle, starting at the top: step 120 gives (0, -1), (0.87, 0.5) and
// (-0.87, 0.5). The steps in use divide 360 evenly, so the loop stops before repeating the first
// corner.
std::unique_ptr<PathData> polygon(double step, double ratio)
{
    auto path = std::make_unique<PathData>(-1.0f, -1.0f, 2.0f, 2.0f, static_cast<float>(ratio));
    path->moveTo(0.0f, -1.0f);
    for (double a = step; a < 360.0; a += step)
        path->lineTo(static_cast<float>(std::sin(radians(a))), static_cast<float>(-std::cos(radians(a))));
    path->closePath();
    return path;
}

std::unique_ptr<PathData> star()
{
    auto path = std::make_unique<PathData>(-1.0f, -1.0f, 2.0f, 2.0f, static_cast<float>(std::sin(radians(18.0))));
    // The inner corners lie at radius 0.382. f is negative, so the angle a + 216 really points to
    // a + 36, midway between two tips: a = 0 gives (0.22, -0.31), level with the next tip at
    // (0.95, -0.31).
    double f = -std::cos(radians(72.0)) / std::cos(radians(36.0));
    path->moveTo(0.0f, -1.0f);
    for (double a = 0.0; a < 360.0; a += 72.0) {
        if (a > 0.0)
            path->lineTo(static_cast<float>(std::sin(radians(a))), static_cast<float>(-std::cos(radians(a))));
        path->lineTo(static_cast<float>(f * std::sin(radians(a + 216.0))),
            static_cast<float>(-f * std::cos(radians(a + 216.0))));
    }
    path->closePath();
    return path;
}

// A closed figure of straight lines through the points, in a unit box.
std::unique_ptr<PathData> unitPolygon(std::initializer_list<std::pair<float, float>> points)
{
    auto path = std::make_unique<PathData>(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    bool first = true;
    for (auto [x, y] : points) {
        if (first)
            path->moveTo(x, y);
        else
            path->lineTo(x, y);
        first = false;
    }
    path->closePath();
    return path;
}

} // namespace

const FigureOutlines& FigureOutlines::get()
{
    static const FigureOutlines outlines;
    return outlines;
}

// outline() dereferences its slot unchecked, so each Kind before Count needs an assignment here.
FigureOutlines::FigureOutlines()
{
    // Arcs are given by their end point, so the full turn is made of two halves, out to (0, 0.5)
    // and back.
    auto circle = std::make_unique<PathData>(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    circle->moveTo(1.0f, 0.5f);
    circle->arcTo(0.5f, 0.5f, 0.0f, true, 0.0f, 0.5f);
    circle->arcTo(0.5f, 0.5f, 0.0f, true, 1.0f, 0.5f);
    circle->closePath();
    outlines[Circle] = std::move(circle);

    outlines[Square] = unitPolygon({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});

    outlines[Triangle] = polygon(120.0, std::sin(radians(30.0)));
    outlines[Pentagon] = polygon(72.0, std::sin(radians(54.0)));
    outlines[Hexagon] = polygon(60.0, std::sin(radians(60.0)));
    outlines[Star] = star();

    auto heart = std::make_unique<PathData>(0.09f, 0.09f, 0.82f, 0.82f, 0.6666f);
    heart->moveTo(0.1f, 0.35f);
    heart->arcTo(0.2f, 0.2f, 0.0f, false, 0.5f, 0.3f);
    heart->arcTo(0.2f, 0.2f, 0.0f, false, 0.9f, 0.35f);
    heart->bezier2To(0.9f, 0.5f, 0.5f, 0.9f);
    heart->bezier2To(0.1f, 0.5f, 0.1f, 0.35f);
    heart->closePath();
    outlines[Heart] = std::move(heart);

    outlines[Diamond] = unitPolygon({{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}});
}

} // namespace Resource
