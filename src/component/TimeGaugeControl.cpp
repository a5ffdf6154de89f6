/*
 * Paints the ruler from the owner's scene and view, and passes presses and wheel turns to the
 * object rows in their own coordinates. The ruler keeps no time state: range, cursor and zoom are
 * read afresh on each draw. Until objectArea is set, mouse input is ignored, while drawing and the
 * context menu work without it.
 */
#include "component/TimeGaugeControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "control/ControlDraw.h"
#include "edit/Scene.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {
constexpr size_t kFrameRangeOutside = 53;
constexpr size_t kFrameCursor = 54;
constexpr size_t kFrameCursorWide = 55;
} // namespace

TimeGaugeControl::TimeGaugeControl(Window::WindowControl& parent, EditComponent& owner, int32_t x, int32_t y,
    int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), owner(owner)
{
    acceptsContextMenu = true;
    acceptsRightButton = true;
    acceptsWheelEvents = true;
}

// Rewrites x and y in place and makes the object rows the pressed control. With the ruler at y 20
// and the rows at y 50, a press at y 5 becomes -25, a negative y that marks it as above the rows.
void TimeGaugeControl::handOver(int32_t& x, int32_t& y)
{
    x += fullRect.x - objectArea->fullRect.x;
    y += fullRect.y - objectArea->fullRect.y;
    mouseService->pressedObject = objectArea;
}

void TimeGaugeControl::onLButtonDown(int32_t x, int32_t y)
{
    // Passed on only while the ruler itself holds the press. handOver has to run before the call
    // below, which needs the converted point and the new owner of the press.
    if (!objectArea || mouseService->pressedObject != this)
        return;
    handOver(x, y);
    objectArea->onLButtonDown(x, y);
}

void TimeGaugeControl::onRButtonDown(int32_t x, int32_t y)
{
    if (!objectArea || mouseService->pressedObject != this)
        return;
    handOver(x, y);
    objectArea->onRButtonDown(x, y);
}

void TimeGaugeControl::onMouseWheel(int32_t x, int32_t y, int16_t delta)
{
    if (!objectArea)
        return;
    // A wheel turn is no press, so the point is converted without touching pressedObject.
    objectArea->onMouseWheel(x + fullRect.x - objectArea->fullRect.x, y + fullRect.y - objectArea->fullRect.y, delta);
}

void TimeGaugeControl::onContextMenu(int32_t, int32_t)
{
    EditComponent* pane = &owner;
    const auto& scene = owner.scene();
    const bool range = scene.rangeStart >= 0 && scene.rangeEnd >= 0;
    std::vector<Window::MenuEntry> entries;
    entries.push_back(menuItem(u"フレーム範囲選択を解除", [pane] {
        auto& s = pane->scene();
        // Tested again at the click, because the range may have changed since the menu was built.
        if (s.rangeStart < 0 || s.rangeEnd < 0)
            return;
        // Cleared before the redraw and the event, so that both the ruler and the listeners find
        // the scene without a range.
        s.rangeStart = s.rangeEnd = -1;
        pane->timeGauge().draw();
        Event::EventService::get()->fireListeners(Event::kFrameRangeChanged, -1, -1);
    }, range));
    entries.push_back(Window::MenuEntry::line());
    owner.addWindowMenu(entries);
    showPopup(entries);
}

std::u16string TimeGaugeControl::label(int64_t frame, int32_t rate, int32_t scale)
{
    // The formatter takes scale before rate, the reverse of this function's order.
    return System::formatFrameTimeCode(frame, scale, rate);
}

// Paints from back to front: background, range band, ticks and labels, then the cursor on top.
void TimeGaugeControl::draw()
{
    const int32_t w = fullRect.width, h = fullRect.height;
    if (w <= 0 || h <= 0)
        return;
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    const auto& scene = owner.scene();
    const TimelineView v = owner.view();
    const auto& font = Control::styleFont(Resource::ResourceService::kFontTimeGauge);
    fillBackground(brush(Window::StyleBrushTable::kBackground));
    const int32_t half = int32_t(h * 0.5), threeQuarter = int32_t(h * 0.75);
    const int32_t labelY = int32_t(nearest(h * 0.5 - font.getHeight())) + 1;
    if (scene.rangeStart >= 0 && scene.rangeEnd >= 0) {
        // The whole lower half gets the outside colour first, then the range is laid over it.
        // rangeEnd is inclusive, hence the + 1: frames 10 to 19 at one pixel per frame fill
        // columns 10 up to 20.
        fillRectangle(0, half + 1, w, h, brush(kFrameRangeOutside));
        fillRectangle(v.px(scene.rangeStart), half + 1, v.px(int64_t(scene.rangeEnd) + 1), h,
            brush(Window::StyleBrushTable::kFrameRangeSelect));
    }
    auto* settings = Setting::SettingService::get();
    const int32_t minor = rulerMinorStep(settings ? settings->system().displayScale : 1.0f, v.zoom);
    const int64_t major = int64_t(minor) * 10;
    const auto& border = brush(Window::StyleBrushTable::kBorder);
    const auto& text = brush(Window::StyleBrushTable::kText);
    const int32_t rate = std::max(1, scene.videoRate), scale = std::max(1, scene.videoScale);
    // Starts at the major tick at or before the left edge, so a label that begins off screen still
    // shows its visible part. With a major step of 100 and firstFrame 250, it starts at 200.
    for (int64_t f = v.firstFrame - v.firstFrame % major; v.px(f) < w; f += minor) {
        const int32_t x = v.px(f);
        const bool isMajor = f % major == 0;
        if (isMajor)
            Control::MeasuredText(font, label(f, rate, scale)).draw(*this, x, labelY, text);
        if (x >= 0)
            drawLine(x, isMajor ? half : threeQuarter, x, h, border, 1);
    }
    const int32_t x0 = v.px(scene.cursorFrame), x1 = v.px(int64_t(scene.cursorFrame) + 1);
    if (x1 >= 0 && x0 < w) {
        // The cursor is as wide as its frame, 5 pixels at zoom 50000. Below 2 pixels it becomes a
        // line, so it stays visible when zoomed out.
        if (x1 - x0 < 2)
            drawLine(x0, 0, x0, h, brush(kFrameCursor), 1);
        else
            fillRectangle(x0, 0, x1, h, brush(kFrameCursorWide));
    }
}

} // namespace Component
