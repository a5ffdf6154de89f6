#pragma once
// The tab strip drawn above the shown member of a tab group: one tab per member of the
// group in the area, the shown one highlighted. A click shows a member in the same place,
// dragging the shown tab reorders the tabs, the context menu offers the arrangement.
#include <vector>

#include "window/WindowControl.h"

namespace Window {

class WindowClient;

namespace WindowGroupTab {

class Control : public WindowControlRenderTarget {
public:
    Control(ControlContainer& container, int32_t stripHeight);

    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onRelease() override;
    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void updateLayout() override;

    // The members sorted by their group value, renumbered 1, 2, ...
    void sortTabs();
    const std::vector<WindowClient*>& tabs() const { return members; }
    WindowClient* hoveredMember() const { return hovered; }

private:
    WindowClient* memberAt(int32_t x) const;
    WindowClient* owner() const { return container.owner; }

    WindowClient* hovered = nullptr;
    std::vector<WindowClient*> members;
};

} // namespace WindowGroupTab
} // namespace Window
