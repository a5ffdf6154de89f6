/*
 * Implements a position bar with a draggable knob and a gauge that picks a zoom step. In both,
 * mouse input does not change the shown value: it is limited to the allowed range and handed to a
 * callback when it differs from the current one. The bar moves when setPosition() is called, and
 * the gauge compares requests with its value field. Layout is worked out in resize(), which the
 * drawing and the mouse code then rely on.
 */
#include "control/TrackBarControl.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "control/ControlDraw.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;

class TrackBarControl::Knob : public Window::WindowMouse {
public:
    explicit Knob(TrackBarControl& bar) : WindowMouse(bar.window, &area, bar.depth + 1), bar(bar) {}
    void onLButtonDown(int32_t x, int32_t y) override
    {
        pressed = true;
        mouseService->pressedObject = this;
        mouseService->beginDrag(x, y, Platform::CursorShape::Arrow);
        // The drag counts from the position at the press, so successive moves do not add up.
        start = bar.position;
        bar.draw();
    }
    void onMouseDrag(int32_t dx, int32_t) override
    {
        // With a range of 0 to 1000 and a track of 200 pixels, dragging 50 pixels asks for start +
        // 250. The product is taken in 64 bits so a long range cannot overflow, and the check
        // prevents a division by zero.
        if (bar.trackWidth > 0)
            bar.requestPosition(start + static_cast<int32_t>(
                (static_cast<int64_t>(bar.maximum) - bar.minimum) * dx / bar.trackWidth));
    }
    void onMouseEnter() override { bar.draw(); }
    void onMouseLeave() override { bar.draw(); }
    void onRelease() override { bar.draw(); }

    Window::Rect area;
    TrackBarControl& bar;
    int32_t start = 0;
};

TrackBarControl::TrackBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), knob(std::make_unique<Knob>(*this))
{
    resize();
}

TrackBarControl::~TrackBarControl() = default;

Window::WindowMouse& TrackBarControl::knobObject() { return *knob; }

// The extra 1 in the divisor keeps it above zero when minimum equals maximum, and leaves the last
// position just short of the end: in 0 to 99, position 99 gives 0.99. The doubles avoid overflow
// in the subtractions.
float TrackBarControl::ratio(int32_t v) const
{
    return static_cast<float>((static_cast<double>(v) - minimum) / (static_cast<double>(maximum) - minimum + 1));
}

// Zero always stays inside the range: 50 gives 0 to 50, -5 gives -5 to 0. The position and both
// marked ranges are then clamped again, and the range setters also place the knob through
// resize().
void TrackBarControl::setTotal(int32_t n)
{
    minimum = std::min(0, n);
    maximum = std::max(0, n);
    position = std::clamp(position, minimum, maximum);
    setSelectRange(selectFirst, selectLast);
    setSubRange(subFirst, subLast);
}

// Moves the knob without calling onPosition or drawing, so a handler can call it without starting
// a loop.
void TrackBarControl::setPosition(int32_t p)
{
    position = std::clamp(p, minimum, maximum);
    resize();
}

void TrackBarControl::setSelectRange(int32_t f, int32_t l)
{
    // The end is limited by the already clamped start, so a reversed pair such as 8 and 3 becomes
    // the empty range 8 to 8, which draw() skips.
    selectFirst = std::clamp(f, minimum, maximum);
    selectLast = std::clamp(l, selectFirst, maximum);
    resize();
}

void TrackBarControl::setSubRange(int32_t f, int32_t l)
{
    subFirst = std::clamp(f, minimum, maximum);
    subLast = std::clamp(l, subFirst, maximum);
    resize();
}

// Only reports the wish; position stays as it is unless the handler changes it. The local copy
// keeps the handler valid if it is replaced during the call.
void TrackBarControl::requestPosition(int32_t p)
{
    p = std::clamp(p, minimum, maximum);
    if (p != position && onPosition) {
        auto f = onPosition;
        f(*this, p);
    }
}

void TrackBarControl::resize()
{
    const float h = static_cast<float>(fullRect.height);
    // For a height of 32 the margin is 4, k is 4.8 and the knob is 10 pixels wide; a bar 210 wide
    // then has a track of 200. The knob's left edge travels over that track.
    margin = h * 0.125f;
    k = std::max((h - 2 * margin) * 0.2f, 3.0f);
    knobWidth = static_cast<int32_t>(std::lround(2 * k));
    trackWidth = fullRect.width - knobWidth;
    if (knob) {
        const int32_t px = static_cast<int32_t>(std::lround(static_cast<float>(trackWidth) * ratio(position)));
        knob->area = {fullRect.x + px, fullRect.y, knobWidth, fullRect.height};
    }
}

void TrackBarControl::onLButtonDown(int32_t x, int32_t y)
{
    // Subtracting k puts the knob's centre, not its left edge, under the pointer. Clicks nearer
    // the left end than k give a negative value, which requestPosition() clamps.
    if (trackWidth > 0)
        requestPosition(static_cast<int32_t>(
            (static_cast<double>(maximum) - minimum) * (static_cast<double>(x) - k) / trackWidth));
    // Handing over after the request lets the knob start from the position the handler may just
    // have set. The coordinates change from bar-relative to knob-relative, using the knob's
    // current area.
    if (pressed || mouseService->pressedObject == this) {
        // The click goes on as a drag of the knob.
        pressed = false;
        mouseService->pressedObject = knob.get();
        knob->onLButtonDown(x + fullRect.x - knob->area.x, y + fullRect.y - knob->area.y);
    }
}

void TrackBarControl::drawRangeMark(float x)
{
    const Platform::Brush& b = brush(StyleBrushTable::kButtonBodyDisable);
    const float h = static_cast<float>(fullRect.height);
    fillRectangle(Platform::DrawRect{x, 0, x + 1, h}, b);
    // The small triangles point inwards from the top and bottom edges and are left out when the
    // margin is too thin to show them.
    if (margin > 1.0f) {
        fillPath({{{x - margin, 0}, {x + margin, 0}, {x, margin}}}, b);
        fillPath({{{x - margin, h}, {x + margin, h}, {x, h - margin}}}, b);
    }
}

// The groove, the knob and the ranges keep the knob's half-width k and the margin at their
// fractions of a pixel: a bar of any height shows them at their true sizes.
void TrackBarControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    const float tw = static_cast<float>(trackWidth), fw = static_cast<float>(w), fh = static_cast<float>(h);
    fillRectangle(0, 0, w, h, brush(StyleBrushTable::kBackground));
    // Adding k lines the range ends up with the knob's centre at the same positions.
    if (selectFirst < selectLast) {
        const float a = tw * ratio(selectFirst) + k, b = tw * ratio(selectLast) + k;
        fillRectangle(Platform::DrawRect{a, 1, b, fh - 1}, brush(StyleBrushTable::kTrackBarRange));
        drawRangeMark(a);
        drawRangeMark(b);
    }
    const float gTop = (fh - k) / 2, gBottom = (fh + k) / 2;
    fillRectangle(Platform::DrawRect{k, gTop, fw - k, gBottom}, brush(StyleBrushTable::kButtonBodyDisable));
    if (subFirst < subLast)
        fillRectangle(Platform::DrawRect{tw * ratio(subFirst) + k, gTop, tw * ratio(subLast) + k, gBottom},
            brush(StyleBrushTable::kFrameRangeSelect));
    // Not rounded, unlike the knob's mouse area in resize().
    const float px = tw * ratio(position);
    const Platform::Brush& body = !knob->enabled ? brush(StyleBrushTable::kButtonBodyDisable)
        : knob->pressed                          ? brush(StyleBrushTable::kButtonBodyPress)
        : knob->hovered                          ? brush(StyleBrushTable::kButtonBodyHover)
                                                 : brush(StyleBrushTable::kButtonBody);
    fillRectangle(Platform::DrawRect{px, margin - 1, px + 2 * k, fh - margin + 1}, body);
}

// Must stay in ascending order: the wheel moves to the neighbouring entry, and choose() maps a
// place in the row to an index.
const std::array<int32_t, 27> ZoomGaugeControl::kZoomSteps = {20, 30, 40, 50, 75, 100, 150, 200, 300, 400, 500, 750,
    1000, 1500, 2000, 3000, 4000, 5000, 7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};

ZoomGaugeControl::ZoomGaugeControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
    acceptsWheelEvents = true;
    resize();
}

void ZoomGaugeControl::resize()
{
    segmentCount = static_cast<int32_t>(kZoomSteps.size()) - 1;
    // A width of 100 gives 26 segments of 3 pixels and an offset of 11. Below 52 pixels the
    // segment width is 1, which also keeps the division in choose() from being by zero.
    segmentWidth = fullRect.width / segmentCount;
    if (segmentWidth < 2)
        segmentWidth = 1;
    leftOffset = (fullRect.width - segmentCount * segmentWidth) / 2;
}

void ZoomGaugeControl::request(int32_t zoom)
{
    if (zoom != value && onZoom) {
        auto f = onZoom;
        f(*this, zoom);
    }
}

void ZoomGaugeControl::choose(int32_t x)
{
    // The segment under the pointer selects the step at its right end. With offset 11 and width 3,
    // x = 20 gives index 4, a zoom of 75. The first step, 20, needs a point at least a whole
    // segment left of the row.
    const int32_t index = std::clamp((x - leftOffset) / segmentWidth + 1, 0, segmentCount);
    request(kZoomSteps[static_cast<size_t>(index)]);
}

void ZoomGaugeControl::onLButtonDown(int32_t x, int32_t)
{
    // The press is recorded before choosing, so later moves with the button held keep choosing.
    pressed = true;
    mouseService->pressedObject = this;
    mouseService->dragStarted = true;
    choose(x);
}

void ZoomGaugeControl::onMouseMove(int32_t x, int32_t)
{
    if (pressed)
        choose(x);
}

void ZoomGaugeControl::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    // A value that is not a step counts as lying before the first one.
    int32_t index = -1;
    for (size_t i = 0; i < kZoomSteps.size(); ++i)
        if (kZoomSteps[i] == value)
            index = static_cast<int32_t>(i);
    // From 100, at index 5, a positive turn asks for 150 and any other for 75. The clamp holds the
    // index at the ends, where request() drops the unchanged value.
    index = std::clamp(index + (delta <= 0 ? -1 : 1), 0, static_cast<int32_t>(kZoomSteps.size()) - 1);
    request(kZoomSteps[static_cast<size_t>(index)]);
}

void ZoomGaugeControl::onMouseHover() { Window::ToolTips::showAtCursor(u"レイヤー表示の拡大率を変更", -1); }

void ZoomGaugeControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(StyleBrushTable::kBackground));
    for (int32_t i = 0; i < segmentCount; ++i) {
        const int32_t x = leftOffset + i * segmentWidth;
        // Colour depends on lit, a field separate from value that is not derived from it here.
        const size_t b = i < lit ? (hovered ? StyleBrushTable::kZoomGaugeHover : StyleBrushTable::kZoomGauge)
                                 : (hovered ? StyleBrushTable::kZoomGaugeOffHover : StyleBrushTable::kZoomGaugeOff);
        fillRectangle(x, 2, x + segmentWidth - 1, fullRect.height - 2, brush(b));
    }
}

} // namespace Control
