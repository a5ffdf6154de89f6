#include "component/VolumeButtonControl.h"

#include <algorithm>
#include <string>

#include "component/PopupEntries.h"
#include "component/PreviewEditComponent.h"
#include "control/IconShapes.h"
#include "render/MoviePlayer.h"
#include "system/Text.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x,
    int32_t y, int32_t w, int32_t h)
    : IconButtonControl(parent, x, y, w, h), owner(owner)
{
    glyph = &Control::IconShapes::kRightArrow;
    toolTip = u"プレビュー再生の音量を変更";
    acceptsContextMenu = true;
}

int32_t VolulmeButtonControl::getValue() const
{
    const auto* p = owner.player();
    return p ? p->volume : 100;
}

void VolulmeButtonControl::setValue(int32_t base, int32_t delta)
{
    if (auto* p = owner.player())
        p->setVolume(std::clamp(base + delta, 0, 100));
}

void VolulmeButtonControl::showValue()
{
    Window::ToolTips::showAtCursor(System::Utf8ToWide(std::to_string(getValue()) + "%"), 0);
}

void VolulmeButtonControl::onLButtonDown(int32_t x, int32_t y)
{
    takePress();
    mouseService->beginDrag(x, y, Platform::CursorShape::VerticalDrag);
    dragging = true;
    valueAtPress = getValue();
    draw();
    showValue();
}

// The drag's offsets count from the press point: 2 pixels up add 1.
void VolulmeButtonControl::onMouseDrag(int32_t, int32_t dy)
{
    if (!dragging)
        return;
    setValue(valueAtPress, -(dy / 2));
    showValue();
}

void VolulmeButtonControl::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    const int32_t current = getValue();
    for (int32_t v = 0; v <= 100; v += 10) {
        Window::MenuEntry e;
        e.text = System::Utf8ToWide(std::to_string(v) + "%");
        e.checked = v == current;
        e.action = [this, v] { setValue(v, 0); };
        entries.push_back(std::move(e));
    }
    showPopup(entries);
}

void VolulmeButtonControl::onRelease()
{
    dragging = false;
    Window::ToolTips::hide();
    draw();
}

} // namespace Component
