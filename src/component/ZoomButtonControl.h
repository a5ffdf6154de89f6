#pragma once
// The zoom button at the right of the transport bar: a vertical drag with the left button
// zooms the picture (1 % a step, every 2 pixels), a drag with the right button pans it, and
// its menu lists the zoom steps.
#include <cstdint>

#include "control/ButtonControl.h"

namespace Component {

class PreviewEditComponent;

class ZoomButtonControl : public Control::BitmapButtonControl {
public:
    ZoomButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x, int32_t y, int32_t w,
        int32_t h);

    void onLButtonDown(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void onRelease() override;
    void showZoomTip();

private:
    enum class Mode { kNone, kZoom, kPan };
    PreviewEditComponent& owner;
    Mode mode = Mode::kNone;
    int32_t zoomAtPress = 0;
    int32_t scrollXAtPress = 0, scrollYAtPress = 0;
};

} // namespace Component
