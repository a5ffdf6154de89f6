/*
 * Shows and changes the preview player's volume through the slider button's interface. The player
 * holds the only value: the button reads it on demand, and the menu sets it through setValue.
 */
#include "component/VolumeButtonControl.h"

#include <algorithm>
#include <string>

#include "component/PopupEntries.h"
#include "component/PreviewEditComponent.h"
#include "render/MoviePlayer.h"
#include "system/Text.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"

namespace Component {

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x,
    int32_t y, int32_t w, int32_t h)
    : SliderButtonControl(parent, x, y, w, h), owner(owner)
{
    bitmap = &icon(Window::StyleIconTable::kSpeaker);
    // The bar's own ground under the picture, so that a redraw of the button alone paints
    // the picture afresh rather than over itself.
    background = &brush(Window::StyleBrushTable::kBackground);
    toolTip = u"プレビュー再生の音量を変更";
    acceptsContextMenu = true;
}

int32_t VolulmeButtonControl::value() const
{
    const auto* p = owner.player();
    // Without a player the button reads 100, and setValue does nothing.
    return p ? p->volume : 100;
}

std::u16string VolulmeButtonControl::valueText() const { return System::Utf8ToWide(std::to_string(value()) + "%"); }

void VolulmeButtonControl::setValue(int32_t base, int32_t delta)
{
    if (auto* p = owner.player())
        p->setVolume(std::clamp(base + delta, 0, 100));
}

void VolulmeButtonControl::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    const int32_t current = value();
    for (int32_t v = 0; v <= 100; v += 10) {
        Window::MenuEntry e;
        e.text = System::Utf8ToWide(std::to_string(v) + "%");
        // A volume set by dragging, such as 55, matches no entry, and none is checked.
        e.checked = v == current;
        // v is captured by value, as the action runs after the loop has ended.
        e.action = [this, v] { setValue(v, 0); };
        entries.push_back(std::move(e));
    }
    showPopup(entries);
}

} // namespace Component
