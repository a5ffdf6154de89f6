/*
 * Turns mouse drags on a bitmap button into zoom changes or scrolling of the owner's picture. A
 * press stores the mode together with the owner's zoom or scroll position at that moment. Later
 * drag steps are worked out from those stored values and not from the previous step, so rounding
 * does not add up, and the release clears the mode again.
 */
#include "component/ZoomButtonControl.h"

#include <string>

#include "component/PopupEntries.h"
#include "component/PreviewEditComponent.h"
#include "component/PreviewGeometry.h"
#include "system/Text.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

ZoomButtonControl::ZoomButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x, int32_t y,
    int32_t w, int32_t h)
    : BitmapButtonControl(parent, x, y, w, h), owner(owner)
{
    bitmap = &icon(Window::StyleIconTable::kZoomIn);
    // The bar's own ground under the picture, as beside the volume button.
    background = &brush(Window::StyleBrushTable::kBackground);
    toolTip = u"プレビュー表示の拡大率を変更";
    acceptsRightButton = true;
    acceptsContextMenu = true;
}

void ZoomButtonControl::showZoomTip()
{
    // A zoom of 0 stands for fitting the window, so the tip shows the menu's wording instead of
    // "0%".
    const int32_t zoom = owner.displayZoom;
    Window::ToolTips::showAtCursor(
        zoom == 0 ? Window::menuText(u"WindowSize") : System::Utf8ToWide(std::to_string(zoom) + "%"), 0);
}

void ZoomButtonControl::onLButtonDown(int32_t x, int32_t y)
{
    takePress();
    mouseService->beginDrag(x, y, Platform::CursorShape::VerticalDrag);
    mode = Mode::kZoom;
    zoomAtPress = owner.displayZoom;
    draw();
    showZoomTip();
}

void ZoomButtonControl::onRButtonDown(int32_t x, int32_t y)
{
    takePress();
    mouseService->beginDrag(x, y, Platform::CursorShape::SizeAll);
    mode = Mode::kPan;
    scrollXAtPress = owner.picture().scrollX();
    scrollYAtPress = owner.picture().scrollY();
    draw();
}

// The drag's offsets count from the press point.
void ZoomButtonControl::onMouseDrag(int32_t dx, int32_t dy)
{
    if (mode == Mode::kPan) {
        // With a horizontal scroll of 100 at the press, a drag of 30 to the right asks for 70.
        owner.picture().scrollTo(scrollXAtPress - dx, scrollYAtPress - dy);
        return;
    }
    if (mode != Mode::kZoom)
        return;
    // From fit the drag starts at the fitting percentage, once.
    if (zoomAtPress == 0)
        zoomAtPress = owner.getFitZoom();
    owner.setDisplayZoom(PreviewGeometry::dragZoom(zoomAtPress, dy));
    showZoomTip();
}

void ZoomButtonControl::onContextMenu(int32_t, int32_t) { showPopup(owner.zoomEntries()); }

void ZoomButtonControl::onRelease()
{
    // With the mode cleared, a drag step that still arrives after the release changes nothing.
    mode = Mode::kNone;
    Window::ToolTips::hide();
    draw();
}

} // namespace Component
