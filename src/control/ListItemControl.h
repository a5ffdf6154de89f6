#pragma once
// A vertical list of item controls with a scroll bar that shows only when the items do not
// fit, panning with the right button, and reordering by an order key.
#include <memory>
#include <vector>

#include "control/ScrollBarControl.h"
#include "window/WindowControl.h"

namespace Control {

class ListItemControl;

class ListItemBase {
public:
    virtual ~ListItemBase() = default;
    virtual int32_t getOrder() const { return 0; }
    virtual void setOrder(int32_t) {}
    virtual bool canSwap() const { return false; }

    ListItemControl* list = nullptr;
    Window::WindowControl* control = nullptr;
};

class ListItemControl : public Window::WindowControlRenderTarget {
public:
    ListItemControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~ListItemControl() override;

    // The item's control must live in itemContainer(); the list owns the item.
    ListItemBase& addItem(std::unique_ptr<ListItemBase> item);
    Window::ControlContainer& itemContainer() { return *items_; }

    void layoutItems();
    void setScroll(int32_t offset);
    int32_t indexOf(const ListItemBase* item) const;
    void swapItems(ListItemBase& item, ListItemBase& other);

    void draw() override;
    void resize() override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;

    std::vector<std::unique_ptr<ListItemBase>> items;
    int32_t totalHeight = 0;
    int32_t scroll = 0;
    int32_t panStart = 0;
    ScrollBarControl& scrollBar() { return *bar; }
    bool scrollBarShown() const { return barShown; }

private:
    std::unique_ptr<Window::ControlContainer> items_;
    std::unique_ptr<Window::ControlContainer> barContainer;
    std::unique_ptr<ScrollBarControl> bar;
    bool barShown = false;
};

} // namespace Control
