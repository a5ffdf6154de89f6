/*
 * Holds the matrix helpers and the pixel geometry of one handle. toScreen maps the normalised
 * points into screenPoints, then reshapes thin polygons, crowded box corners and arrows so that
 * they stay easy to grab. hitTest reads only that result, so it needs a toScreen call first and
 * finds nothing before one. Each projection starts again from points, so the reshaping does not
 * build up over repeated calls.
 */
#include "anchor/AnchorItem.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "system/Exception.h"

namespace Anchor {

// Elements 12 to 14 are the translation: with m[12] = 5 in an otherwise identity matrix, (1, 2, 0,
// 1) becomes (6, 2, 0, 1). The result is not divided by w.
Vector4 transformPoint(const Vector4& p, const Matrix4& m)
{
    Vector4 r{0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
    return r;
}

Matrix4 inverseMatrix(const Matrix4& m)
{
    // Rows stored one after another are GLM's columns: the inverse is the same either way.
    glm::mat4 g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            g[i][j] = m[i * 4 + j];
    const float d = glm::determinant(g);
    Matrix4 r{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The caller gets no sign that the identity stands in for a missing inverse.
    if (d == 0 || !std::isfinite(d))
        return r;
    const glm::mat4 inv = glm::inverse(g);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = inv[i][j];
    return r;
}

// owner reads this->effect because the parameter has been moved from by then, which relies on
// effect being declared before owner in the class. Without an effect, owner is null.
AnchorItem::AnchorItem(uint32_t kind, uint32_t flags, std::shared_ptr<Edit::Object> object,
    std::shared_ptr<Effect::EffectBase> effect, int32_t sectionCode)
    : kind(kind), object(std::move(object)), effect(std::move(effect)), sectionCode(sectionCode), flags(flags),
      owner(this->effect.get())
{
}

namespace {

constexpr float kMinimumGrab = 16.0f;

float distance(Point2 a, Point2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from p to the infinite line through a and b (to a when they coincide).
float lineDistance(Point2 p, Point2 a, Point2 b)
{
    const float len = distance(a, b);
    if (len == 0)
        return distance(p, a);
    return std::fabs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / len;
}

// A polygon seen nearly edge-on cannot be grabbed: it becomes a box at least 16 pixels
// across, aligned with its longest edge.
void widenPolygon(std::vector<Point2>& pts, Point2 centre)
{
    bool thin = false;
    const size_t n = pts.size();
    // The centre must be at least 8 pixels from each edge's line, half the 16 wanted across. In a
    // 100 by 10 rectangle it is 5 from the long edges, so the box becomes 100 by 16.
    for (size_t i = 0; i < n && !thin; ++i)
        thin = distance(pts[i], centre) < 1.0f || lineDistance(centre, pts[i], pts[(i + 1) % n]) < 8.0f;
    if (!thin)
        return;
    size_t longest = 0;
    float longestLength = -1;
    for (size_t i = 0; i < n; ++i) {
        const float l = distance(pts[i], pts[(i + 1) % n]);
        if (l > longestLength) {
            longestLength = l;
            longest = i;
        }
    }
    const float h = kMinimumGrab / 2;
    // The corners nearly coincide, so no edge gives a usable direction and the box is set upright.
    if (longestLength < 1.0f) {
        pts = {{centre.x - h, centre.y - h}, {centre.x + h, centre.y - h}, {centre.x + h, centre.y + h},
            {centre.x - h, centre.y + h}};
        return;
    }
    const Point2 a = pts[longest], b = pts[(longest + 1) % n];
    const float angle = std::atan2(b.y - a.y, b.x - a.x);
    const float c = std::cos(angle), s = std::sin(angle);
    // Into the edge's frame and back.
    auto toLocal = [&](Point2 p) { return Point2{p.x * c + p.y * s, -p.x * s + p.y * c}; };
    auto toScreen = [&](Point2 p) { return Point2{p.x * c - p.y * s, p.x * s + p.y * c}; };
    Point2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Point2& p : pts) {
        const Point2 l = toLocal(p);
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
        hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
    }
    auto grow = [](float& low, float& high) {
        const float missing = kMinimumGrab - (high - low);
        if (missing > 0) {
            low -= missing / 2;
            high += missing / 2;
        }
    };
    grow(lo.x, hi.x);
    grow(lo.y, hi.y);
    // Four points come out however many went in, so screenPoints need not pair up with points by
    // index.
    pts = {toScreen({lo.x, lo.y}), toScreen({hi.x, lo.y}), toScreen({hi.x, hi.y}), toScreen({lo.x, hi.y})};
}

} // namespace

// For a centre of (320, 180) and half sizes 320 and -180, the point (0.5, 0.5) lands on (480, 90).
// The member centre is the mean of the mapped points before any reshaping, and keeps its old value
// when there are none.
void AnchorItem::toScreen(float cx, float cy, float hx, float hy)
{
    screenPoints.resize(points.size());
    Point2 sum;
    for (size_t i = 0; i < points.size(); ++i) {
        screenPoints[i] = {cx + points[i].x * hx, cy + points[i].y * hy};
        sum.x += screenPoints[i].x;
        sum.y += screenPoints[i].y;
    }
    if (!points.empty())
        centre = {sum.x / float(points.size()), sum.y / float(points.size())};
    extent = 0;
    if (kind == kPolygon && screenPoints.size() >= 3) {
        widenPolygon(screenPoints, centre);
        for (const Point2& p : screenPoints)
            extent = std::max(extent, distance(p, centre));
    } else if (kind == kBoxCorner && screenPoints.size() == 3) {
        // A corner closer than 16 pixels to a neighbour moves away from it by half the
        // missing distance; both pushes are measured from where the corner was.
        const Point2 corner = screenPoints[0];
        Point2 moved = corner;
        for (size_t i = 1; i < 3; ++i) {
            const Point2 n = screenPoints[i];
            const float d = distance(corner, n);
            if (d >= kMinimumGrab || d == 0)
                continue;
            // A neighbour 10 pixels to the right gives (16 - 10) / 2 / 10 = 0.3, which moves the
            // corner 3 pixels left. The test above keeps a distance of zero from dividing here.
            const float push = (kMinimumGrab - d) / 2 / d;
            moved.x += (corner.x - n.x) * push;
            moved.y += (corner.y - n.y) * push;
        }
        screenPoints[0] = moved;
    } else if (kind == kArrow && screenPoints.size() == 3) {
        // The arrow keeps its pixel length whatever the zoom or the handle's depth.
        const Point2 start = screenPoints[0];
        // The third point, set by AnchorList::addLine, makes u the pixel size of one unit at the
        // start's depth. With u = 80, an end 1600 pixels away comes to 20, and payloadA[0] becomes
        // 40 / 20 = 2. Each projection overwrites payloadA, so an arrow can keep nothing else
        // there.
        const float u = distance(start, screenPoints[2]);
        Point2& end = screenPoints[1];
        end = u > 0 ? Point2{start.x + (end.x - start.x) / u, start.y + (end.y - start.y) / u} : start;
        const float length = distance(start, end);
        payloadA = {length > 0 ? 40.0f / length : 0.0f, 0, 0, 0};
    }
}

bool AnchorItem::hitTest(float x, float y) const
{
    const auto near = [&](size_t i, float r) {
        return i < screenPoints.size() && std::hypot(x - screenPoints[i].x, y - screenPoints[i].y) <= r;
    };
    switch (kind) {
    case kButton:
        // Right and bottom edges are left out, so two buttons that touch do not both claim the
        // border.
        return screenPoints.size() >= 2 && x >= screenPoints[0].x && x < screenPoints[1].x && y >= screenPoints[0].y
            && y < screenPoints[1].y;
    case kArrow:
        return near(1, 5);
    case kBoxCorner:
        return !screenPoints.empty() && std::fabs(x - screenPoints[0].x) <= 6 && std::fabs(y - screenPoints[0].y) <= 6;
    case kPoint20:
        return near(0, 20);
    case kPoint10:
        return near(0, 10);
    case kPoint36:
        return near(0, 36);
    case kPolygon: {
        // Winding by crossings: up-going edges count +1, down-going -1.
        int winding = 0;
        const size_t n = screenPoints.size();
        for (size_t i = 0; i < n; ++i) {
            const Point2 q = screenPoints[(i + n - 1) % n], p = screenPoints[i];
            // A level edge would divide by zero below. The tests include an edge's smaller y and
            // leave out its larger one, so a corner where two edges meet is not counted twice.
            if (p.y == q.y)
                continue;
            const float ex = q.x + (y - q.y) * (p.x - q.x) / (p.y - q.y);
            if (y >= q.y && y < p.y && ex > x)
                ++winding;
            else if (y >= p.y && y < q.y && ex > x)
                --winding;
        }
        return winding != 0;
    }
    default:
        return false;
    }
}

int32_t AnchorItem::getImageBitmap() const
{
    if (image < 0 || image > 4)
        throw System::Exception::make("Anchor::AnchorItem::getImageBitmap", "invalid anchor image");
    return image;
}

} // namespace Anchor
