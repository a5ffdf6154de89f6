/*
 * Maps the sub-range first..last of totalMin..totalMax to a thumb on a track, and turns mouse
 * input into position requests. Clicks, arrow buttons, the wheel and thumb drags go through
 * setPosition, which clamps the request and calls onPosition but leaves first and last as they
 * were. The handler has to call setRange to make the move real. setRange stores the range as two
 * ratios, and placeThumb turns these into pixels for drawing, hit testing and the page click, so
 * it runs again after a change of range or size.
 */
#include "control/ScrollBarControl.h"

#include <algorithm>
#include <cmath>

#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;

// The thumb: an object one level above the bar with its own hover and press.
class ScrollBarControl::BarMouse : public Window::WindowMouse {
public:
    // The base gets the address of area, which placeThumb rewrites whenever the thumb moves.
    explicit BarMouse(ScrollBarControl& bar) : WindowMouse(bar.window, &area, bar.depth + 1), bar(bar) {}

    void onLButtonDown(int32_t x, int32_t y) override
    {
        mouseService->beginDrag(x, y, Platform::CursorShape::Arrow);
        // Drag distances count from the press, so the position at the press is kept as their base.
        startFirst = bar.first;
        bar.draw();
    }
    void onMouseDrag(int32_t dx, int32_t dy) override
    {
        if (bar.trackLength <= 0)
            return;
        const int64_t offset = bar.vertical ? dy : dx;
        const int64_t span = static_cast<int64_t>(bar.totalMax) - bar.totalMin;
        // The product is taken in 64 bits before the division. With a total of 0..99 and a track
        // of 200 pixels, a drag of 50 gives 99 * 50 / 200 = 24 positions.
        bar.setPosition(startFirst + static_cast<int32_t>(span * offset / bar.trackLength));
    }
    void onMouseEnter() override { bar.draw(); }
    void onMouseLeave() override { bar.draw(); }
    void onRelease() override { bar.draw(); }

    Window::Rect area;
    ScrollBarControl& bar;
    int32_t startFirst = 0;
};

ScrollBarControl::ScrollBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
    initialize(w, h);
}

ScrollBarControl::ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
    initialize(w, h);
}

// Defined here because BarMouse, held by a unique_ptr, is complete only in this file.
ScrollBarControl::~ScrollBarControl() = default;

Window::WindowMouse& ScrollBarControl::thumbObject() { return *thumb; }

void ScrollBarControl::initialize(int32_t w, int32_t h)
{
    background = &brush(StyleBrushTable::kBackground);
    acceptsWheelEvents = true;
    vertical = w < h;
    // A size below 1 overrides the comparison above: 16 by 0 is vertical although 16 < 0 is false.
    if (h < 1)
        vertical = true;
    else if (w < 1)
        vertical = false;
    back = std::make_unique<RepeatClickButtonControl>(*this, 0, 0, 0, 0);
    forward = std::make_unique<RepeatClickButtonControl>(*this, 0, 0, 0, 0);
    back->glyph = vertical ? &IconShapes::kUpArrow : &IconShapes::kLeftArrow;
    forward->glyph = vertical ? &IconShapes::kDownArrow : &IconShapes::kRightArrow;
    back->action = [this](ButtonControl&) { setPosition(first - step); };
    forward->action = [this](ButtonControl&) { setPosition(first + step); };
    thumb = std::make_unique<BarMouse>(*this);
    // Must come last: resize uses both buttons and places the thumb.
    resize();
}

void ScrollBarControl::setTotal(int32_t minimum, int32_t maximum)
{
    totalMin = minimum;
    totalMax = maximum;
    setRange(first, last);
}

void ScrollBarControl::setRange(int32_t f, int32_t l)
{
    // The inner max keeps the bounds of clamp in order when totalMax is below totalMin.
    first = std::clamp(f, totalMin, std::max(totalMin, totalMax));
    last = std::clamp(l, first, std::max(first, totalMax));
    // Both ends are inclusive, hence the + 1. Showing 20..39 of 0..99 gives the ratios 0.2 and
    // 0.4.
    const double n = static_cast<double>(totalMax) - totalMin + 1;
    startRatio = static_cast<float>((static_cast<double>(first) - totalMin) / n);
    endRatio = static_cast<float>((static_cast<double>(last) - totalMin + 1) / n);
    placeThumb();
}

void ScrollBarControl::setPosition(int32_t request)
{
    // The highest start that keeps the visible span inside the total. Showing 20..39 of 0..99 it
    // is 80, so a request for 95 becomes 80.
    const int64_t highest = static_cast<int64_t>(totalMax) + first - last;
    const int32_t f = static_cast<int32_t>(std::clamp<int64_t>(request, totalMin, std::max<int64_t>(totalMin, highest)));
    if (f != first) {
        // Calling a copy keeps the function alive even if the handler replaces onPosition.
        auto fn = onPosition;
        fn(*this, f, first);
    }
}

// Sets the range directly, without asking onPosition. With 20..39 of 0..99 and a ratio of 0.5, a
// is 50 - 9.5 rounded to 41, giving 41..60.
void ScrollBarControl::centerOn(float ratio)
{
    const int32_t span = last - first, total = totalMax - totalMin;
    if (span >= total)
        return;
    const int32_t a = static_cast<int32_t>(std::lround(static_cast<double>(total + 1) * ratio - span * 0.5));
    const int32_t f = std::clamp(totalMin + a, totalMin, totalMax - span);
    setRange(f, f + span);
}

void ScrollBarControl::resize()
{
    const int32_t w = fullRect.width, h = fullRect.height;
    const int32_t along = vertical ? h : w, across = vertical ? w : h;
    // Buttons are square until space runs short, then shrink to leave the track at least 6 pixels:
    // a bar 20 long and 16 across gets buttons of 7.
    buttonSize = along / 2 < 3 ? 0 : std::min(across, along / 2 - 3);
    trackLength = std::max(along - 2 * buttonSize, 0);
    if (vertical) {
        back->setAnchors(0, 0, 0, buttonSize);
        forward->setAnchors(0, -buttonSize, 0, buttonSize);
    } else {
        back->setAnchors(0, 0, buttonSize, 0);
        forward->setAnchors(-buttonSize, 0, buttonSize, 0);
    }
    back->visible = forward->visible = buttonSize > 0;
    back->updateLayout();
    forward->updateLayout();
    placeThumb();
}

void ScrollBarControl::placeThumb()
{
    // Positions are relative to the track, not the bar. The 3 pixels added at each end keep the
    // thumb of a tiny range visible, and may put thumbStart below zero.
    thumbStart = static_cast<float>(trackLength) * startRatio - 3.0f;
    thumbEnd = static_cast<float>(trackLength) * endRatio + 3.0f;
    if (!thumb)
        return;
    const int32_t from = buttonSize + static_cast<int32_t>(std::lround(thumbStart));
    const int32_t length = static_cast<int32_t>(std::lround(thumbEnd - thumbStart)) + 1;
    Window::Rect r = vertical ? Window::Rect{fullRect.x, fullRect.y + from, fullRect.width, length}
                              : Window::Rect{fullRect.x + from, fullRect.y, length, fullRect.height};
    // Only the part inside the track and the bar's visible rectangle takes the mouse.
    const int32_t trackFrom = vertical ? fullRect.y + buttonSize : fullRect.x + buttonSize;
    const int32_t trackTo = trackFrom + trackLength;
    int32_t& pos = vertical ? r.y : r.x;
    int32_t& len = vertical ? r.height : r.width;
    const int32_t lo = std::max(pos, trackFrom), hi = std::min(pos + len, trackTo);
    pos = lo;
    len = std::max(hi - lo, 0);
    const Window::Rect& k = visibleRect;
    const int32_t x0 = std::max(r.x, k.x), y0 = std::max(r.y, k.y);
    const int32_t x1 = std::min(r.x + r.width, k.x + k.width), y1 = std::min(r.y + r.height, k.y + k.height);
    thumb->area = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    thumb->visible = visible;
}

void ScrollBarControl::onLButtonDown(int32_t x, int32_t y)
{
    // Same origin as thumbStart. A page moves by last - first, so one position stays in view: from
    // 20..39, back asks for 1 and forward for 39.
    const float along = static_cast<float>((vertical ? y : x) - buttonSize);
    if (along < (thumbStart + thumbEnd) / 2.0f)
        setPosition(2 * first - last);
    else
        setPosition(last);
}

void ScrollBarControl::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    setPosition(delta <= 0 ? first + step : first - step);
}

void ScrollBarControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, background ? *background : brush(StyleBrushTable::kBackground));
    back->draw();
    forward->draw();
    const float thickness = static_cast<float>(vertical ? w : h);
    const float g = std::max(0.2f * thickness, 0.5f);
    const Platform::Brush& body = !thumb->enabled ? brush(StyleBrushTable::kButtonBodyDisable)
        : thumb->pressed                          ? brush(StyleBrushTable::kButtonBodyPress)
        : thumb->hovered                          ? brush(StyleBrushTable::kButtonBodyHover)
                                                  : brush(StyleBrushTable::kButtonBody);
    // Starts the drawing area behind the back button, since the thumb positions count from there.
    DrawScope track(*this, vertical ? 0 : buttonSize, vertical ? buttonSize : 0, vertical ? w : buttonSize + trackLength,
        vertical ? buttonSize + trackLength : h, false);
    fillRectangle(vertical ? Platform::DrawRect{g, thumbStart, static_cast<float>(w) - g, thumbEnd}
                           : Platform::DrawRect{thumbStart, g, thumbEnd, static_cast<float>(h) - g},
        body);
}

} // namespace Control
