#pragma once
// The playback position bar: a range, a knob that is dragged, a click that jumps there and
// goes on dragging, and two marked sub-ranges (the first over the bar's height with marks
// at its ends, a second over the groove).
#include <array>
#include <functional>
#include <memory>

#include "window/WindowControl.h"

namespace Control {

class TrackBarControl : public Window::WindowControlRenderTarget {
public:
    using PositionFunction = std::function<void(TrackBarControl&, int32_t position)>;

    TrackBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~TrackBarControl() override;

    void setTotal(int32_t n);
    void setPosition(int32_t position);
    void setSelectRange(int32_t first, int32_t last);
    void setSubRange(int32_t first, int32_t last);
    void requestPosition(int32_t position);

    void draw() override;
    void resize() override;
    void onLButtonDown(int32_t x, int32_t y) override;

    int32_t minimum = 0, maximum = 0, position = 0;
    int32_t selectFirst = 0, selectLast = 0, subFirst = 0, subLast = 0;
    float margin = 0, k = 0;
    int32_t knobWidth = 0, trackWidth = 0;
    PositionFunction onPosition;

    Window::WindowMouse& knobObject();

private:
    class Knob;
    float ratio(int32_t value) const;
    void drawRangeMark(float x);

    std::unique_ptr<Knob> knob;
};

// A row of segments choosing one of the fixed zoom steps of the timeline's layers.
class ZoomGaugeControl : public Window::WindowControlRenderTarget {
public:
    static const std::array<int32_t, 27> kZoomSteps;

    ZoomGaugeControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);

    void draw() override;
    void resize() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }
    void onMouseHover() override;

    int32_t value = 100;
    int32_t lit = 0;
    std::function<void(ZoomGaugeControl&, int32_t zoom)> onZoom;
    int32_t segmentCount = 26, segmentWidth = 1, leftOffset = 0;

private:
    void choose(int32_t x);
    void request(int32_t zoom);
};

} // namespace Control
