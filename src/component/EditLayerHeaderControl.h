#pragma once
// The layer headers at the left of the rows: each layer's name, its visibility by colour
// and a lock mark. A click shows or hides a layer, a drag moves it (one undo step), the
// wheel scrolls, and the right button opens the layer commands.
#include <cstdint>
#include <string>

#include "component/TimelineGeometry.h"
#include "system/EventService.h"
#include "window/WindowControl.h"

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner, int32_t x, int32_t y, int32_t w,
        int32_t h);
    ~EditLayerHeaderControl() override;

    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t x, int32_t y) override;
    void onKeyHoldEnd() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onLButtonUp(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onRelease() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void drawRow(int32_t layer);

    // The name a header shows: the layer's own, else "Layer" and its number from 1.
    static std::u16string layerName(const std::u16string& name, int32_t index);

    // Layer commands of the menu.
    void renameLayer(int32_t layer);
    void toggleOtherLayers(int32_t layer);
    void insertLayer(int32_t layer);
    void deleteLayer(int32_t layer);

    EditComponent& owner;
    int32_t hoveredLayer = -1;
    int32_t draggedLayer = -1;
    bool moving = false;
    int32_t textOffset = 0;
    WheelNotches wheel;

private:
    void hoverRow(int32_t layer);
};

} // namespace Component
