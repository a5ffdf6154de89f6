#pragma once
// The time counter at the left of the transport bar: the frame shown as hours, minutes,
// seconds and hundredths of the scene's time.
#include <cstdint>

#include "window/WindowControl.h"

namespace Component {

class TimeCounterControl : public Window::WindowControlRenderTarget {
public:
    TimeCounterControl(Window::WindowControl& parent, int32_t x, int32_t width);
    void draw() override;

    // Its width: "00:00:00.00" in the counter's font, and a pixel at each side.
    static int32_t preferredWidth();

    int32_t frame = 0, rate = 30, scale = 1;
};

} // namespace Component
