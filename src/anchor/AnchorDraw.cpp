/*
 * Paints projected handles in two passes: drawAnchors filters and orders the list, draws it, then
 * draws the hovered handle again on top. getItemBrush names a style colour, which the caller's
 * AnchorDrawState resolves to a brush, and drawItem builds the shape for the item's kind from its
 * screenPoints. Nothing here changes the list, so it must be projected to control pixels
 * beforehand, and the control's hovered pointer must refer to an item that is still alive.
 */
#include "anchor/AnchorDraw.h"

#include <algorithm>

#include "edit/Object.h"
#include "platform/draw/DrawCircle.h"

namespace Anchor {

namespace {

constexpr float kOutlineExtra = 0.6f;

bool isKeyPoint(int32_t code)
{
    return code >= 0 && code <= Code::kLastKeyPoint;
}

std::string_view axisColour(uint32_t flags, bool hover)
{
    if (flags & Flag::kAxisX)
        return hover ? "HandleXHover" : "HandleX";
    if (flags & Flag::kAxisY)
        return hover ? "HandleYHover" : "HandleY";
    if (flags & Flag::kAxisZ)
        return hover ? "HandleZHover" : "HandleZ";
    return hover ? "AnchorHover" : "Anchor";
}

Platform::DrawPath circle(Point2 c, float r) { return Platform::circlePath(c.x, c.y, r); }

Platform::DrawPath polyline(const std::vector<Point2>& points, bool closed)
{
    Platform::DrawPath path;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i].x, points[i].y);
        else
            path.lineTo(points[i].x, points[i].y);
    }
    if (closed)
        path.closeFigure();
    return path;
}

const Platform::StrokeStyle& dashed()
{
    static const Platform::StrokeStyle style = [] {
        Platform::StrokeStyle s;
        s.dash = Platform::DashKind::Custom;
        s.dashes = {3, 3};
        return s;
    }();
    return style;
}

} // namespace

std::string_view AnchorDraw::getItemBrush(const AnchorItem& item, const AnchorDrawState& state)
{
    // Key point codes end at 99999999, just below kWholeObject. With section 3 shown, code 3 gets
    // AnchorIn, and code 4 gets AnchorOut only if sectionView is set.
    if ((item.kind == kPoint36 || item.kind == kPolygon) && isKeyPoint(item.sectionCode)) {
        if (item.sectionCode == state.shownSection)
            return "AnchorIn";
        if (state.sectionView && item.sectionCode == state.shownSection + 1)
            return "AnchorOut";
        return "Anchor";
    }
    if (item.kind == kArrow)
        return axisColour(item.flags, false);
    return "Anchor";
}

// The width matters to circles, polygons, colour lines and box corners that are not hovered, and
// the style to the first three; the other kinds have fixed sizes.
void AnchorDraw::drawItem(const AnchorItem& item, Platform::Painter& painter, const Platform::Brush& brush, float width,
    const Platform::StrokeStyle* style, bool hover, const AnchorDrawState& state)
{
    const std::vector<Point2>& p = item.screenPoints;
    // The cases below read p[0] without a test of their own and rely on this return. A camera gets
    // past it but has no case, so it draws nothing.
    if (p.empty() && item.kind != kCamera)
        return;
    const Platform::Brush edge = state.brush("AnchorEdge");
    const float outline = width + kOutlineExtra;
    const float ox = state.offsetX, oy = state.offsetY;
    // Every shape: outline pass, then colour pass.
    const auto stroke = [&](const Platform::DrawPath& path, float outlineWidth, float colourWidth,
                            const Platform::Brush& colour, const Platform::StrokeStyle* colourStyle) {
        // The outline stays solid under a dashed colour pass, so the edge colour shows in the
        // gaps.
        painter.drawPath(path, edge, outlineWidth, nullptr, ox, oy);
        painter.drawPath(path, colour, colourWidth, colourStyle, ox, oy);
    };
    const auto dot = [&](Point2 c, float r, const Platform::Brush& colour) {
        painter.fillPath(circle(c, r + 0.3f), edge, ox, oy);
        painter.fillPath(circle(c, r), colour, ox, oy);
    };
    switch (item.kind) {
    case kButton:
        if (p.size() < 2)
            break;
        if (hover) {
            stroke(polyline({p[0], {p[1].x, p[0].y}, p[1], {p[0].x, p[1].y}}, true), 2.8f, 2.2f, brush, nullptr);
        } else if (state.buttonPicture) {
            // getImageBitmap throws for an index outside 0 to 4, which ends the whole drawing call
            // and not just this button.
            if (const Platform::Canvas* picture = state.buttonPicture(item.getImageBitmap()))
                painter.drawCanvas(*picture, {p[0].x + ox, p[0].y + oy, p[1].x + ox, p[1].y + oy}, 1.0f, true);
        }
        break;
    case kCross: {
        const Point2 c = p[0];
        const Platform::DrawPath cross = [&] {
            Platform::DrawPath path;
            path.moveTo(c.x - 8, c.y);
            path.lineTo(c.x + 8, c.y);
            path.moveTo(c.x, c.y - 8);
            path.lineTo(c.x, c.y + 8);
            return path;
        }();
        stroke(cross, 2.8f, 2.2f, brush, nullptr);
        stroke(circle(c, 4), 2.8f, 2.2f, brush, nullptr);
        break;
    }
    case kMarker:
        stroke(circle(p[0], 4), 2.8f, 2.2f,
            Platform::Brush::solid({item.colour[0], item.colour[1], item.colour[2], item.colour[3]}), nullptr);
        break;
    case kArrow:
        // The third point of an arrow is only a measure for AnchorItem::toScreen and is not drawn.
        // The disc has the radius that hitTest accepts around the tip.
        if (p.size() >= 2) {
            stroke(polyline({p[0], p[1]}, false), 2.8f, 2.2f, brush, nullptr);
            dot(p[1], 5, brush);
        }
        break;
    case kBoxCorner: {
        const Point2 c = p[0];
        const std::vector<Point2> square
            = {{c.x - 6, c.y - 6}, {c.x + 6, c.y - 6}, {c.x + 6, c.y + 6}, {c.x - 6, c.y + 6}};
        if (hover)
            painter.fillPath(polyline(square, true), brush, ox, oy);
        else
            stroke(polyline(square, true), outline, width, brush, nullptr);
        break;
    }
    case kPoint20:
    case kPoint10:
    case kPoint36: {
        // The same radii stand in AnchorItem::hitTest; change both together, or the grab area no
        // longer fits the drawn circle.
        const float r = item.kind == kPoint20 ? 20.0f : item.kind == kPoint10 ? 10.0f : 36.0f;
        stroke(circle(p[0], r), outline, width, brush, style);
        break;
    }
    case kPolygon:
        stroke(polyline(p, true), outline, width, brush, style);
        break;
    case kColourLine:
        stroke(polyline(p, false), outline, width,
            Platform::Brush::solid({item.colour[0], item.colour[1], item.colour[2], item.colour[3]}), style);
        break;
    case kPathLine:
        stroke(polyline(p, false), 2.8f, 2.2f, state.brush("AnchorLine"), nullptr);
        break;
    case kLabel:
        dot(p[0], 3, brush);
        break;
    case kGridLine:
        if (p.size() >= 2)
            painter.drawPath(polyline({p[0], p[1]}, false), state.brush("GridLine"), 1.0f, nullptr, ox, oy);
        break;
    default:
        break;
    }
}

void AnchorDraw::drawAnchors(const AnchorControl& control, Platform::Painter& painter, const AnchorDrawState& state)
{
    const AnchorList& list = control.anchorList();
    std::vector<const AnchorItem*> shown;
    for (const AnchorItem& item : list.items)
        if (!(item.flags & Flag::kHidden))
            shown.push_back(&item);
    // Ascending kind puts a polygon (9) over a button (1), and the stable sort keeps list order
    // among handles of one kind.
    std::stable_sort(
        shown.begin(), shown.end(), [](const AnchorItem* a, const AnchorItem* b) { return a->kind < b->kind; });
    const AnchorItem* hovered = control.hovered();
    const auto selectedObjectHandle = [](const AnchorItem& item) {
        return item.sectionCode == Code::kWholeObject && (item.flags & Flag::kObjectHandle) && item.object
            && item.object->selected;
    };
    for (const AnchorItem* item : shown) {
        // Has to come before the two skips below: it lets a kHiddenUnlessSelected handle appear in
        // this loop, and keeps a selected object's handle on screen while others hide.
        if (selectedObjectHandle(*item)) {
            drawItem(*item, painter, state.brush("AnchorSelect"), 2.2f, nullptr, false, state);
            continue;
        }
        if (item->flags & Flag::kHiddenUnlessSelected)
            continue;
        if (state.hideOthersOnHover && hovered && item->owner != hovered->owner && !(item->flags & Flag::kScreenFixed))
            continue;
        drawItem(*item, painter, state.brush(getItemBrush(*item, state)), 1.2f,
            item->sectionCode != Code::kWholeObject ? &dashed() : nullptr, false, state);
    }
    if (!hovered)
        return;
    std::string_view colour = "AnchorHover";
    if (hovered->kind == kArrow)
        colour = axisColour(hovered->flags, true);
    else if (selectedObjectHandle(*hovered))
        colour = "AnchorSelect";
    // Drawn last and without the skips above, so its wider solid stroke lies over the thin one
    // from the loop.
    drawItem(*hovered, painter, state.brush(colour), 2.2f, nullptr, true, state);
}

} // namespace Anchor
