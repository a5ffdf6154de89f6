#pragma once
// The time ruler above the object rows: ticks with time labels, the frame-range band and
// the cursor. Presses and the wheel go to the object rows, which take a point above them
// as a press on the ruler (a scrub without a layer).
#include <cstdint>
#include <string>

#include "window/WindowControl.h"

namespace Component {

class EditComponent;
class EditLayerObjectControl;

class TimeGaugeControl : public Window::WindowControlRenderTarget {
public:
    TimeGaugeControl(Window::WindowControl& parent, EditComponent& owner, int32_t x, int32_t y, int32_t w, int32_t h);

    void onLButtonDown(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;

    // The label of a major tick: hours, minutes, seconds and hundredths, counted exactly.
    static std::u16string label(int64_t frame, int32_t rate, int32_t scale);

    EditComponent& owner;
    EditLayerObjectControl* objectArea = nullptr;

private:
    // Hands the press to the object rows at the same window point.
    void handOver(int32_t& x, int32_t& y);
};

} // namespace Component
