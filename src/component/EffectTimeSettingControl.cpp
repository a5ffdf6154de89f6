/*
 * Edits one item's time curve as anchor points in a unit square. Each change to the points runs
 * through a transaction that writes them into the target; when that ends, the window's refresh
 * calls back to reload the points from the item and repaint. Pointer moves keep a hovered hit, a
 * press takes that hit as the thing to drag, and the release closes the undo step. A press
 * elsewhere scrubs the current frame. Nothing is edited without a target, and drawing and hit
 * tests share one plot of the size set in resize().
 */
#include "component/EffectTimeSettingControl.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "component/EffectTimeSettingComponent.h"
#include "component/PopupEntries.h"
#include "control/ControlDraw.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"
#include "platform/draw/DrawPath.h"
#include "platform/ui/KeyMap.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

using Brushes = Window::StyleBrushTable;
using namespace TimeCurveEdit;

// Brushes of the editor beside the window system's own.
constexpr size_t kBorderHalf = 9, kFrameCursor = 54, kAnchor = 59, kAnchorIn = 61, kAnchorOut = 62,
                 kAnchorSelect = 63;
// Points snap to a mark closer than this many pixels.
constexpr double kSnapPixels = 8;

// A circle about the origin, made once per radius; drawing moves it to its centre.
const Platform::DrawPath& circle(double r)
{
    // Keyed by the exact radius, so only the few constants passed in drawControlPoint() create
    // entries. Map entries don't move when others are added, so the returned reference stays good.
    static std::map<double, Platform::DrawPath> made;
    auto [it, added] = made.try_emplace(r);
    if (added) {
        it->second.moveTo(r, 0);
        it->second.arcTo(-r, 0, r, r, 0, false, true);
        it->second.arcTo(r, 0, r, r, 0, false, true);
        it->second.closeFigure();
    }
    return it->second;
}

const Effect::MovementBase* timedMovement(const ItemTarget& target)
{
    // The result is null both when the item has no curve and when it has no movement; callers use
    // it as the test for a usable target.
    const auto* n = curveItem(target.item);
    return n ? n->movement : nullptr;
}

// Snaps value to the nearest candidate when it lies within kSnapPixels on a scale of size.
void snapTo(double& value, const std::vector<double>& candidates, int32_t size)
{
    if (candidates.empty())
        return;
    // The comparison is strict, so of two equally near marks the one listed first wins.
    const double nearest = *std::min_element(candidates.begin(), candidates.end(),
        [value](double a, double b) { return std::abs(a - value) < std::abs(b - value); });
    // The distance is turned into pixels before the test: on a 400 pixel axis a value snaps when
    // it is less than 0.02 away from the mark, and on an 800 pixel axis less than 0.01.
    if (size * std::abs(nearest - value) < kSnapPixels)
        value = nearest;
}

} // namespace

EffectTimeSettingControl::EffectTimeSettingControl(Window::ControlContainer& parent, EffectTimeSettingComponent& owner)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner(owner)
{
    acceptsContextMenu = true;
}

EffectTimeSettingControl::~EffectTimeSettingControl() = default;

bool EffectTimeSettingControl::setTarget(const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItem* item)
{
    ItemTarget next{object, effect, item};
    // The same target again leaves points and hover untouched and causes no repaint; the caller
    // learns of it from the false.
    if (next == held)
        return false;
    held = std::move(next);
    const auto* n = held.number();
    loadControlPoints(n ? n->easing : std::vector<double>{});
    draw();
    return true;
}

bool EffectTimeSettingControl::releaseTarget()
{
    if (!held)
        return false;
    // The points go together with the target, so draw() stops after the empty background and no
    // hit can name an old index.
    held = {};
    hovered = {};
    points.clear();
    draw();
    return true;
}

void EffectTimeSettingControl::loadControlPoints(const std::vector<double>& values)
{
    points = load(values);
    // What the pointer rests on is found again among the new points (an undo, a paste, another
    // item): a press must not take a point by an index that now names another one. With the
    // pointer elsewhere nothing is hovered: the last place it had over the editor (or none, in
    // an editor not yet laid out) says nothing of the new points.
    if (dragging.kind)
        return;
    if (Window::WindowMouse::hovered)
        hitTest(lastX, lastY);
    else
        hovered = {};
}

std::vector<double> EffectTimeSettingControl::buildParams() const { return build(points); }

bool EffectTimeSettingControl::refreshFromItem()
{
    if (!held)
        return false;
    // The target must be alive before its movement is looked up, so the order of the two tests
    // matters. A living item that lost its timed movement is released as well.
    if (held.isAlive() && timedMovement(held)) {
        loadControlPoints(held.number()->easing);
        draw();
        return false;
    }
    return releaseTarget();
}

void EffectTimeSettingControl::writePoints(bool withUndo)
{
    // The end of the transaction may drop the target; the references live to its end.
    const ItemTarget target = held;
    // Declared after target on purpose: locals are destroyed in reverse order, so the references
    // in target outlast the section and whatever its end sets off.
    Edit::UpdateSection section;
    Edit::EditService::get()->beginEdit(section);
    section.objectChanged = true;
    section.changedObject = target.object;
    section.refreshTimeSetting = true;
    // The effect is handed to the undo step before the new values are set. A drag did both at the
    // press and passes false here, so its many writes stay in the one step.
    if (withUndo) {
        section.openUndoStep();
        if (auto* undo = Undo::UndoService::get())
            undo->addEffectUpdate(target.effect);
    }
    target.setCurveValues(buildParams());
    // The end of the transaction reloads and repaints the editor through the window's
    // refresh; only without one does the editor repaint here.
    if (!Edit::EditService::get()->hooks.refreshTimeSetting)
        draw();
}

void EffectTimeSettingControl::applyWithUndo(const std::vector<double>& values)
{
    if (!held)
        return;
    // The values pass through the points first, so the item receives what buildParams() makes of
    // them and not the list as given.
    loadControlPoints(values);
    writePoints(true);
}

void EffectTimeSettingControl::onFrameChanged(int32_t frame)
{
    if (!held || !held.object)
        return;
    const int32_t start = held.object->start, end = held.object->end;
    if (frame >= start && frame <= end) {
        // Frame 150 of an object from 100 to 200 gives 0.5. Where start and end are equal the
        // divisor becomes 1 and the marker sits at 0.
        marker = float(frame - start) / float(std::max(1, end - start));
        draw();
    } else if (marker >= 0) {
        // A negative marker means that none is shown. Leaving the object repaints once to remove
        // the line; further frames outside it cost no drawing.
        marker = -1;
        draw();
    } else {
        marker = -1;
    }
}

void EffectTimeSettingControl::addPoint(double x, double y)
{
    if (!held)
        return;
    TimeCurveEdit::addPoint(points, x, y);
    writePoints(true);
}

void EffectTimeSettingControl::deletePoint(int32_t index)
{
    // When the curve code refuses the index, no transaction and no undo step come about.
    if (!held || !TimeCurveEdit::deletePoint(points, index))
        return;
    writePoints(true);
}

bool EffectTimeSettingControl::hitTest(int32_t mx, int32_t my)
{
    // Without a target the hit is empty, which also clears an old hover. The result tells whether
    // the hover changed, so that a caller repaints only then.
    const Hit hit = held ? TimeCurveEdit::hitTest(points, plot(), mx, my) : Hit{};
    if (hit == hovered)
        return false;
    hovered = hit;
    return true;
}

std::vector<double> EffectTimeSettingControl::sectionBoundaries() const
{
    std::vector<double> marks;
    if (!held.object)
        return marks;
    // The boundaries are taken as offsets from the object's start: 50 in an object 200 frames long
    // gives 0.25. The lower limit of 1 keeps the division valid.
    const double length = std::max(1, held.object->end - held.object->start);
    for (const int32_t b : held.object->sections)
        marks.push_back(b / length);
    return marks;
}

std::vector<double> EffectTimeSettingControl::sectionPositions() const
{
    const auto* movement = timedMovement(held);
    if (!movement || !held.object)
        return {};
    const Edit::Object& o = *held.object;
    // The sections are passed as a view without a copy, so the object has to stay alive through
    // the call. The values that come back are used as heights on the y axis, by snapY() and
    // draw(), although the call speaks of times.
    const Effect::ObjectFrame frame{o.start, o.end, std::span<const int32_t>(o.sections.data(), o.sections.size()),
        o.layer, 0, o.start, double(o.start)};
    return movement->getAnchorTimes(frame, *held.number());
}

void EffectTimeSettingControl::snapX(ControlAnchor& p) const
{
    std::vector<double> candidates;
    // The frame marker attracts points whenever it is visible; the section boundaries do so only
    // while their display is switched on.
    if (marker >= 0)
        candidates.push_back(marker);
    if (owner.displaySectionTime == 1) {
        const auto marks = sectionBoundaries();
        candidates.insert(candidates.end(), marks.begin(), marks.end());
    }
    snapTo(p.x, candidates, xs);
}

void EffectTimeSettingControl::snapY(ControlAnchor& p) const
{
    if (owner.displaySectionPosition != 1)
        return;
    std::vector<double> positions = sectionPositions();
    if (positions.empty())
        return;
    // Just the nearer end of the axis joins the candidates: a point at 0.3 may snap to 0, one at
    // 0.5 to 1. If the movement has no positions, the ends do not attract either.
    positions.push_back(p.y < 0.5 ? 0.0 : 1.0);
    snapTo(p.y, positions, ys);
}

void EffectTimeSettingControl::dragTo(int32_t dx, int32_t dy, bool shift)
{
    // The offsets count from the press and go with pressedAnchor, the anchor as it was then. This
    // matters because each write may reload the points in the middle of a drag.
    TimeCurveEdit::dragTo(points, dragging, pressedAnchor, dx, dy, plot(), shift, [this](ControlAnchor& p) {
        snapX(p);
        snapY(p);
    });
    writePoints(false);
}

void EffectTimeSettingControl::setFrameFromX(int32_t mx)
{
    if (!held.object)
        return;
    const int32_t s = held.object->start, e = held.object->end;
    // With an object from 100 to 200 and xs of 400, a pointer 101 pixels right of the margin gives
    // 25.25, rounded to 25, so frame 125. Positions beyond the plot are clamped to the object's
    // first or last frame.
    const double offset = std::round(double(e - s) * (mx - kMargin) / std::max(1, xs));
    const int32_t frame = std::clamp(s + int32_t(offset), s, e);
    Edit::EditService::get()->setCurrentFrame(frame);
}

void EffectTimeSettingControl::onMouseMove(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    // While a point is dragged the hover stays frozen, so the pointer cannot pick up another point
    // it passes over.
    if (!dragging.kind && hitTest(x, y))
        draw();
}

void EffectTimeSettingControl::onLButtonDown(int32_t x, int32_t y)
{
    lastX = pressX = x;
    lastY = pressY = y;
    // The press trusts the hover found by the last hit test and does not test again, so hovered
    // must match the current points; loadControlPoints() sees to that.
    if (hovered.kind && !dragging.kind && held) {
        dragging = hovered;
        pressedAnchor = points[size_t(dragging.index)];
        mouseService->beginDrag(x, y, Platform::CursorShape::SizeAll);
        // The step opened here stays open through the whole drag until endPress() commits it.
        if (auto* undo = Undo::UndoService::get()) {
            undo->openStep();
            undo->addEffectUpdate(held.effect);
        }
    } else if (held) {
        scrubbing = true;
        // Positions arrive in control coordinates.
        mouseService->beginDrag(0, 0, Platform::CursorShape::Arrow);
        setFrameFromX(x);
    }
}

void EffectTimeSettingControl::onMouseDrag(int32_t dx, int32_t dy)
{
    // The same two arguments carry offsets from the press while a point is dragged, but positions
    // in the control while scrubbing, because the two drags begin with different origins.
    if (dragging.kind && held) {
        lastX = pressX + dx;
        lastY = pressY + dy;
        dragTo(dx, dy, Platform::isKeyDown(Platform::VirtualKey::kShift));
    } else if (scrubbing) {
        lastX = dx;
        lastY = dy;
        setFrameFromX(dx);
    }
}

void EffectTimeSettingControl::endPress()
{
    // Button up, release and the end of a key hold all lead here, so it may run more than once for
    // one press. After the first run dragging is empty and the rest is skipped.
    scrubbing = false;
    if (!dragging.kind)
        return;
    // Cleared before the commit, since loadControlPoints() does not search for the hover while a
    // drag is marked.
    dragging = {};
    if (auto* undo = Undo::UndoService::get(); undo && undo->isRecording())
        undo->commit();
    hitTest(lastX, lastY);
    draw();
}

std::vector<Window::MenuEntry> EffectTimeSettingControl::contextMenu()
{
    const bool on = bool(held);
    // Copied into the entry, because the pointer moves on to the menu before the entry is chosen.
    const int32_t mx = lastX, my = lastY;
    std::vector<Window::MenuEntry> menu;
    menu.push_back(menuItem(u"制御点を追加", [this, mx, my] {
        // Pixels become curve units, with y turned over: the top margin is 1 and the bottom of the
        // plot 0.
        addPoint(double(mx - kMargin) / std::max(1, xs), 1 - double(my - kMargin) / std::max(1, ys));
    }, on));
    // The index is fixed when the menu is built. Only an inner point enables the entry; handles
    // and the two end points do not.
    const int32_t index = hovered.index;
    menu.push_back(menuItem(u"制御点を削除", [this, index] { deletePoint(index); },
        on && hovered.kind == kInnerPoint));
    menu.push_back(Window::MenuEntry::line());
    // The copy belongs to the editor and not to the target, so it can be pasted into another
    // item's curve.
    menu.push_back(menuItem(u"コピー", [this] { copyValues = buildParams(); }, on));
    menu.push_back(menuItem(u"貼り付け", [this] { applyWithUndo(copyValues); }, on));
    menu.push_back(Window::MenuEntry::line());
    owner.addWindowMenu(menu);
    return menu;
}

void EffectTimeSettingControl::onContextMenu(int32_t x, int32_t y)
{
    lastX = x;
    lastY = y;
    showPopup(contextMenu());
}

void EffectTimeSettingControl::resize()
{
    // A control smaller than its margins gives zero or negative sizes; draw() leaves out the plot
    // frame then, and the divisions by a size use at least 1.
    xs = fullRect.width - 2 * kMargin;
    ys = fullRect.height - 2 * kMargin;
}

void EffectTimeSettingControl::drawControlPoint(size_t i, int32_t kind)
{
    auto* painter = target();
    const float ox = float(originX), oy = float(originY);
    const ControlAnchor& a = points[i];
    const double px = plot().px(a.x), py = plot().py(a.y);
    // One vector serves both handles, added for the outgoing and subtracted for the incoming one.
    // Its y is negated because the curve's y grows upward and the screen's downward.
    const double hx = xs * a.hx, hy = -ys * a.hy;
    const double length = std::hypot(hx, hy);
    const bool isHovered = int32_t(i) == hovered.index;
    const auto& lineBrush = brush(isHovered ? kAnchorSelect : kAnchor);
    const auto handle = [&](double sign, size_t endBrush) {
        const double ex = px + sign * hx, ey = py + sign * hy;
        // The line stops short of the ring at the handle's end.
        const double shown = std::max(length - 4, 0.0), scale = length > 0 ? shown / length : 0;
        painter->drawLine({float(px) + ox, float(py) + oy},
            {float(px + sign * hx * scale) + ox, float(py + sign * hy * scale) + oy}, lineBrush, 2);
        painter->drawPath(circle(3.5), brush(endBrush), 2, nullptr, float(ex) + ox, float(ey) + oy);
    };
    painter->fillPath(circle(4), brush(kAnchor), float(px) + ox, float(py) + oy);
    // The first point has no incoming segment and the last no outgoing one, so each lacks that
    // handle.
    if (i > 0)
        handle(-1, kAnchorOut);
    if (i + 1 < points.size())
        handle(1, kAnchorIn);
    if (kind == kOutHandle)
        painter->fillPath(circle(4.5), brush(kAnchorIn), float(px + hx) + ox, float(py + hy) + oy);
    else if (kind == kInHandle)
        painter->fillPath(circle(4.5), brush(kAnchorOut), float(px - hx) + ox, float(py - hy) + oy);
    else if (kind == kEndPoint || kind == kInnerPoint)
        painter->fillPath(circle(5), brush(kAnchorSelect), float(px) + ox, float(py) + oy);
}

void EffectTimeSettingControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Brushes::kBackground));
    if (xs > 0 && ys > 0) {
        fillRectangle(kMargin, kMargin, xs + 11, ys + 11, brush(Brushes::kGrouping));
        drawRectangle(kMargin, kMargin, xs + 11, ys + 11, brush(Brushes::kBorder), 1);
        const auto& dash = strokeStyle(Resource::StrokeStyleList::CustomDash);
        drawLine(kMargin, (ys + 20) / 2, xs + kMargin, (ys + 20) / 2, brush(kBorderHalf), 1, &dash);
        drawLine((xs + 20) / 2, kMargin, (xs + 20) / 2, ys + kMargin, brush(kBorderHalf), 1, &dash);
    }
    // Ends here after releaseTarget(), with the background and the frame already painted.
    if (points.size() < 2)
        return;
    if (held && owner.displaySectionTime == 1)
        for (const double b : sectionBoundaries()) {
            const auto x = int32_t(std::lround(b * xs + kMargin));
            drawLine(x, kMargin, x, ys + kMargin, brush(kBorderHalf), 1);
        }
    if (held && owner.displaySectionPosition == 1)
        for (const double v : sectionPositions()) {
            // Heights are turned over here too: 0.25 on a 400 pixel axis lies 300 pixels below the
            // margin.
            const auto y = int32_t(std::lround((1 - v) * ys + kMargin));
            drawLine(kMargin, y, xs + kMargin, y, brush(kBorderHalf), 1);
        }
    if (marker >= 0) {
        const auto x = int32_t(std::lround(xs * marker)) + kMargin;
        drawLine(x, 0, x, fullRect.height, brush(kFrameCursor), 1);
    }
    const auto line = plotLine(points, plot());
    Platform::DrawPath path;
    path.moveTo(line.front().first, line.front().second);
    for (size_t j = 1; j < line.size(); ++j)
        path.lineTo(line[j].first, line[j].second);
    target()->drawPath(path, brush(kAnchor), 1, nullptr, float(originX), float(originY));
    for (size_t i = 0; i < points.size(); ++i)
        drawControlPoint(i, kNone);
    // The hovered point is drawn a second time, so it covers its neighbours. Its index is checked
    // because a reload during a drag does not renew the hover.
    if (hovered.index >= 0 && size_t(hovered.index) < points.size())
        drawControlPoint(size_t(hovered.index), hovered.kind);
}

} // namespace Component
