/*
 * Draws one scene's row in the scene list and turns mouse input on it into a scene change, a
 * reorder or a menu. A press arms a drag, and the mouse service's dragStarted flag decides on
 * release whether it was a click. The row keeps no order of its own: it reads and writes the
 * scene's displayOrder, and exchanges go through the pane. A scene change or a menu command can
 * rebuild the list and destroy this row, so nothing of it may be used after such a call.
 */
#include "component/SceneButtonControl.h"

#include <algorithm>
#include <memory>

#include "component/PopupEntries.h"
#include "component/SceneListComponent.h"
#include "control/ControlDraw.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/WindowMouseService.h"

namespace Component {

using Window::StyleBrushTable;

void drawListEntry(Window::WindowControlRenderTarget& entry, const Platform::Brush& body, const Platform::Canvas* icon,
    const std::u16string& name, int32_t nameWidth, bool enabled)
{
    // An entry 32 high has a body of 30, an icon 27 square at 3,3, and a strip from 30 to 32. The
    // name starts at x = h, just right of the icon's square.
    const int32_t w = entry.fullRect.width, height = entry.fullRect.height, h = std::max(height - 2, 0);
    entry.fillRectangle(0, 0, w, h, body);
    if (icon)
        entry.drawBitmap(*icon, 3, 3, h - 3, h - 3, 1.0f);
    // Names come from projects: drawn as plain text, cut with the ellipsis sign.
    Control::MeasuredText text(Control::styleFont(Resource::ResourceService::kFontControl), name);
    // A very narrow list can make the width negative, so it is held at 0.
    text.layout.setTrimming(std::max(nameWidth, 0));
    text.draw(entry, h, (h - text.height) / 2,
        entry.brush(enabled ? StyleBrushTable::kText : StyleBrushTable::kTextDisable));
    entry.fillRectangle(0, h, w, height, entry.brush(StyleBrushTable::kGrouping));
}

// The entry is 2 higher than itemHeight to make room for the strip, so the body that
// drawListEntry() computes is exactly itemHeight high.
SceneButtonControl::SceneButtonControl(Control::ListItemControl& list, SceneListComponent& pane,
    std::shared_ptr<Edit::Scene> scene, int32_t itemHeight)
    : ButtonControl(list.itemContainer(), 0, 0, 0, itemHeight + 2), pane(pane), sceneRef(std::move(scene)),
      itemHeight(itemHeight)
{
    control = this;
    acceptsContextMenu = true;
}

int32_t SceneButtonControl::getOrder() const { return sceneRef->displayOrder; }
// The order is written into the scene itself, so it survives the rebuilding of the list, which
// sorts by it.
void SceneButtonControl::setOrder(int32_t order) { sceneRef->displayOrder = order; }
// The root scene keeps the first place.
bool SceneButtonControl::canSwap() const { return sceneRef->id != 0; }

void SceneButtonControl::onLButtonDown(int32_t x, int32_t y)
{
    dragArmed = true;
    takePress();
    // The flag is cleared at each press; one left over from an earlier drag would make
    // onLButtonUp() take a plain click for a drag.
    mouseService->dragStarted = false;
    mouseService->beginDrag(x, y,
        canSwap() ? Platform::CursorShape::SizeNS : Platform::CursorShape::Forbidden);
    draw();
}

void SceneButtonControl::onLButtonUp(int32_t, int32_t)
{
    dragArmed = false;
    draw();
    if (!mouseService->dragStarted) {
        // The scene change rebuilds the list and this entry with it: nothing of it is used after.
        Edit::EditService* edit = pane.edit;
        edit->updateScene(sceneRef->id);
    }
}

// Losing the press ends the drag without changing the scene, unlike onLButtonUp().
void SceneButtonControl::onRelease()
{
    dragArmed = false;
    draw();
}

void SceneButtonControl::onMouseDrag(int32_t, int32_t dy)
{
    if (!dragArmed || !canSwap() || !list)
        return;
    const int32_t pointerY = mouseService->dragOriginY + dy;
    // d is the pointer's distance from the top of this entry: negative above it, greater than h0
    // below it.
    const int32_t d = pointerY - fullRect.y, h0 = fullRect.height;
    const int32_t i = list->indexOf(this), n = int32_t(list->items.size());
    if (i < 0 || n == 1)
        return;
    if (d < 0) {
        if (i == 0)
            return;
        auto* p = dynamic_cast<SceneButtonControl*>(list->items[size_t(i - 1)].get());
        // For entries of equal height the exchange comes at d < -4. A taller neighbour asks for
        // more: with h0 = 32 and a neighbour of 52 the limit is -14. The cast gives null for an
        // item of another type, which is then left in place.
        if (p && d < std::min((h0 - p->fullRect.height) / 2, 0) - 4)
            pane.swapEntries(*this, *p);
    } else {
        if (i == n - 1)
            return;
        auto* q = dynamic_cast<SceneButtonControl*>(list->items[size_t(i + 1)].get());
        // Between two entries of 32 the limit is 36, so the pointer must be more than 4 past the
        // lower edge. The smaller of the two terms is used, so a short neighbour is passed sooner.
        if (q && d > std::min(q->fullRect.height, (h0 + q->fullRect.height) / 2) + 4)
            pane.swapEntries(*this, *q);
    }
}

void SceneButtonControl::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    EntryMenuTarget target(entries);
    pane.edit->buildSceneMenu(*sceneRef, target);
    entries.push_back(Window::MenuEntry::line());
    pane.addWindowMenu(entries);
    menuOpen = true;
    draw();
    // The chosen command may rebuild the list: the flag is cleared before it runs, and the
    // entry is not touched afterwards unless the menu closed without a choice.
    auto chosen = std::make_shared<bool>(false);
    // The wrapper calls itself for submenus, which a plain lambda cannot do by name, hence the
    // std::function. Entries without an action, such as separators, stay as they are.
    std::function<void(std::vector<Window::MenuEntry>&)> wrap = [&](std::vector<Window::MenuEntry>& list) {
        for (auto& e : list) {
            wrap(e.submenu);
            if (e.action)
                e.action = [this, chosen, action = std::move(e.action)] {
                    *chosen = true;
                    menuOpen = false;
                    draw();
                    action();
                };
        }
    };
    wrap(entries);
    showPopup(entries);
    if (!*chosen) {
        menuOpen = false;
        draw();
    }
}

void SceneButtonControl::onMouseHover() { Edit::Scene::showInfo(*sceneRef); }

void SceneButtonControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty() || fullRect.width <= 0 || fullRect.height <= 0)
        return;
    const auto& current = pane.edit->getCurrentScene();
    // The current scene's colour wins over the open menu's, and the usual button body applies only
    // when neither holds.
    const Platform::Brush& body = current && current->id == sceneRef->id ? brush(StyleBrushTable::kButtonBodySelect)
        : menuOpen && enabled                                             ? brush(StyleBrushTable::kButtonBodyPress)
                                                                          : bodyBrush();
    // The name starts at itemHeight, so that much is taken off the width: an entry 200 wide with
    // itemHeight 30 leaves 170 for the name.
    drawListEntry(*this, body, &icon(Window::StyleIconTable::kFilm), sceneRef->name, fullRect.width - itemHeight,
        enabled);
}

} // namespace Component
