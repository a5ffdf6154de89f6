/*
 * Builds the frame's handles from points in homogeneous coordinates. Apart from buttons, the add
 * functions test visibility through margin, divide by w through normalised and append items whose
 * points AnchorItem::toScreen later maps to pixels. Geometry that cannot be shown adds nothing;
 * the functions that return a reference then hand out the scratch item, so a caller can fill in
 * the result without checking whether it was listed.
 */
#include "anchor/AnchorList.h"

#include "edit/Layer.h"
#include "edit/Scene.h"

namespace Anchor {

namespace {

// Positive for 0 < z < w: z = 2 and w = 4 give 1, while z = 4 and w = 2 give -0.5. A positive
// margin also rules out w = 0, so normalised can divide.
float margin(const Vector4& p)
{
    return p[3] / p[2] - 1.0f;
}

Point2 normalised(const Vector4& p)
{
    return {p[0] / p[3], p[1] / p[3]};
}

} // namespace

bool isLayerLocked(const Edit::Scene* scene, int32_t layer)
{
    // A missing scene, an index out of range and an empty slot count as unlocked. The sign test
    // must come before the cast, which would turn -1 into a huge index.
    if (!scene || layer < 0 || size_t(layer) >= scene->layers.size() || !scene->layers[size_t(layer)])
        return false;
    const auto& entry = scene->layers[size_t(layer)];
    return entry->layer && entry->layer->lock;
}

AnchorList::~AnchorList() = default;

bool AnchorList::isVisible(const Vector4& clip)
{
    return margin(clip) > 0;
}

// The reference must not be kept: the next call on the same thread resets the item behind it.
AnchorItem& AnchorList::scratch()
{
    // Nothing reads it: a fresh one per thread and call keeps the last caller's data away.
    thread_local AnchorItem item;
    item = AnchorItem();
    return item;
}

void AnchorList::clear()
{
    items.clear();
}

AnchorItem& AnchorList::addPointOf(uint32_t kind, const ObjectRef& object, const EffectRef& effect,
    int32_t sectionCode, const Point3& position, const Matrix4& transform, uint32_t flags)
{
    const Vector4 p = transformPoint({position[0], position[1], position[2], 1}, transform);
    if (!isVisible(p))
        return scratch();
    AnchorItem& item = items.emplace_back(kind, flags | Flag::kProjected, object, effect, sectionCode);
    item.points.push_back(normalised(p));
    return item;
}

AnchorItem& AnchorList::addRectangle(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode,
    int32_t width, int32_t height, const Matrix4& transform, uint32_t flags)
{
    const float w = float(width) / 2, h = float(height) / 2;
    const Vector4 corners[4] = {transformPoint({-w, h, 0, 1}, transform), transformPoint({-w, -h, 0, 1}, transform),
        transformPoint({w, -h, 0, 1}, transform), transformPoint({w, h, 0, 1}, transform)};
    // Cut the quadrilateral along the plane w / z - 1 = 0.
    std::vector<Point2> clipped;
    // An edge yields its start if visible, and a cut point where visibility changes. One hidden
    // corner turns four points into five, and a single visible corner leaves three.
    for (int i = 0; i < 4; ++i) {
        const Vector4& p = corners[i];
        const Vector4& q = corners[(i + 1) % 4];
        const float mp = margin(p), mq = margin(q);
        if (!(mp > 0) && !(mq > 0))
            continue;
        // Equal margins divide by zero here, but that takes two visible ends, and the cut then
        // goes unused.
        const float t = mp / (mp - mq);
        const Vector4 cut{p[0] - (p[0] - q[0]) * t, p[1] - (p[1] - q[1]) * t, p[2] - (p[2] - q[2]) * t,
            p[3] - (p[3] - q[3]) * t};
        if (mp > 0) {
            clipped.push_back(normalised(p));
            if (mq <= 0)
                clipped.push_back(normalised(cut));
        } else {
            clipped.push_back(normalised(cut));
        }
    }
    if (clipped.size() < 3)
        return scratch();
    AnchorItem& item = items.emplace_back(kPolygon, flags | Flag::kProjected, object, effect, sectionCode);
    item.points = std::move(clipped);
    if (flags & (0x2000000u | Flag::kSnapTarget)) {
        // Only a rectangle facing the screen offers its corners to snapping.
        const Vector4 centre = transformPoint({0, 0, 0, 1}, transform);
        // Each corner is compared exactly and on its own. If none is kept, AnchorEvent::fromItem
        // uses the clipped points as the outline.
        for (const Vector4& c : corners)
            if (c[2] == centre[2])
                item.snapPoints.push_back(normalised(c));
    }
    return item;
}

void AnchorList::addLine(const Vector4& start, const Vector4& end, const ObjectRef& object, const EffectRef& effect,
    int32_t sectionCode, const Point3& position, const Matrix4& transform, uint32_t flags)
{
    if (!isVisible(start) || !isVisible(end))
        return;
    const Point2 a = normalised(start), b = normalised(end);
    if (a.x == b.x && a.y == b.y)
        return;
    AnchorItem& item = items.emplace_back(kArrow, flags, object, effect, sectionCode);
    // The third point lies one unit beside the start at the start's depth: with w = 4 and a half
    // width of 320, toScreen measures 320 / 4 = 80 pixels.
    item.points = {a, b, {a.x + 1.0f / start[3], a.y}};
    item.transform = transform;
    item.position = item.lastPosition = {position[0], position[1], position[2], 1};
}

// The three matrices have separate parts: screen places the points and decides visibility,
// reference gives position and payloadA, and stored is only handed on as the item's transform.
void AnchorList::addBox(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode, int32_t width,
    int32_t height, const Point3& cornerValue, const Vector4& extra, const Matrix4& reference, const Matrix4& screen,
    const Matrix4& stored, uint32_t flags)
{
    const float w = float(width) / 2, h = float(height) / 2;
    const Vector4 corners[4] = {{-w, -h, 0, 1}, {w, -h, 0, 1}, {w, h, 0, 1}, {-w, h, 0, 1}};
    Vector4 s[4], r[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = transformPoint(corners[i], screen);
        r[i] = transformPoint(corners[i], reference);
    }
    // Corner, its two neighbours, the opposite corner and the side bits, in the order P0, P1, P3, P2.
    struct Corner {
        int corner, first, second, opposite;
        uint32_t bits;
    };
    // The bits join kBoxCorner, kProjected and two side flags: 0x2080a0 is 0x200000 + 0x8000 +
    // 0x80 (kBoxNegY) + 0x20 (kBoxNegX), for the corner at (-w, -h).
    static constexpr Corner kCorners[4] = {
        {0, 3, 1, 2, 0x2080a0}, {1, 0, 2, 3, 0x2080c0}, {3, 2, 0, 1, 0x208120}, {2, 1, 3, 0, 0x208140}};
    for (const Corner& c : kCorners) {
        const Vector4 &p = s[c.corner], &n1 = s[c.first], &n2 = s[c.second];
        // Both neighbours must be visible too, since toScreen pushes the corner away from them;
        // the opposite corner is not tested.
        if (!isVisible(p) || !isVisible(n1) || !isVisible(n2))
            continue;
        const Point2 a = normalised(p), b = normalised(n1), d = normalised(n2);
        if ((a.x == b.x && a.y == b.y) || (a.x == d.x && a.y == d.y))
            continue;
        AnchorItem& item = items.emplace_back(kBoxCorner, flags | c.bits, object, effect, sectionCode);
        item.points = {a, b, d};
        item.transform = stored;
        item.position = item.lastPosition = r[c.corner];
        item.payloadA = r[c.opposite];
        item.payloadB = extra;
        item.payloadC = {1, {cornerValue[0], cornerValue[1], cornerValue[2]}};
    }
}

// Hidden points split the line: five points with the third hidden give two items of two points
// each. A run of one point is dropped.
void AnchorList::addPolyline(const void* owner, std::span<const Vector4> points, const std::optional<Vector4>& colour)
{
    std::vector<Point2> run;
    const auto flush = [&] {
        if (run.size() >= 2) {
            AnchorItem& item = items.emplace_back(colour ? kColourLine : kPathLine, 0, nullptr, nullptr, 0);
            item.owner = owner;
            if (colour)
                item.colour = *colour;
            item.points = std::move(run);
        }
        // Makes run usable again after the move, and discards a lone point.
        run.clear();
    };
    for (const Vector4& p : points) {
        if (isVisible(p))
            run.push_back(normalised(p));
        else
            flush();
    }
    flush();
}

void AnchorList::addMarker(const void* owner, const Vector4& point, const std::optional<Vector4>& colour)
{
    if (!isVisible(point))
        return;
    AnchorItem& item = items.emplace_back(colour ? kMarker : kCross, 0, nullptr, nullptr, 0);
    // The constructor leaves owner null without an effect, so it is set by hand; drawAnchors
    // compares it when hiding other owners' handles.
    item.owner = owner;
    if (colour)
        item.colour = *colour;
    item.points.push_back(normalised(point));
}

void AnchorList::addLabel(const void* owner, const Vector4& point)
{
    if (!isVisible(point))
        return;
    AnchorItem& item = items.emplace_back(kLabel, 0, nullptr, nullptr, 0);
    item.owner = owner;
    item.points.push_back(normalised(point));
}

AnchorItem& AnchorList::addButton(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode,
    int32_t image)
{
    AnchorItem& item = items.emplace_back(
        kButton, Flag::kProjected | Flag::kScreenFixed | Flag::kButton, object, effect, sectionCode);
    item.image = image;
    // The corners are 32 units apart, not in the -1 to +1 range of projected points. In
    // screenPoints, hitTest takes the first as top left and the second as bottom right.
    item.points = {{0, 0}, {32, 32}};
    return item;
}

} // namespace Anchor
