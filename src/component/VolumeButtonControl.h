#pragma once
// The volume button at the right of the transport bar: a vertical drag sets the playback
// volume (1 a step, every 2 pixels, 0 to 100) and applies it to the playing voice at once;
// its menu lists the volumes in steps of 10.
#include <cstdint>

#include "control/ButtonControl.h"

namespace Component {

class PreviewEditComponent;

class VolulmeButtonControl : public Control::IconButtonControl {
public:
    VolulmeButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x, int32_t y, int32_t w,
        int32_t h);

    int32_t getValue() const;
    void setValue(int32_t base, int32_t delta);

    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t x, int32_t y) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void onRelease() override;

private:
    void showValue();
    PreviewEditComponent& owner;
    bool dragging = false;
    int32_t valueAtPress = 0;
};

} // namespace Component
