#pragma once
// A vertical or horizontal scroll bar over an integer range of which a sub-range shows: two
// repeating arrow buttons, a thumb that is dragged, paging by a click on the track and a
// step per wheel turn. It does not move itself: the position function asks the owner,
// which scrolls its content and sets the range back.
#include <functional>
#include <memory>

#include "control/ButtonControl.h"

namespace Control {

class ScrollBarControl : public Window::WindowControlRenderTarget {
public:
    using PositionFunction = std::function<void(ScrollBarControl&, int32_t first, int32_t oldFirst)>;

    ScrollBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~ScrollBarControl() override;

    void setTotal(int32_t minimum, int32_t maximum);
    void setRange(int32_t first, int32_t last);
    void setPosition(int32_t first);
    void centerOn(float ratio);

    void draw() override;
    void resize() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;

    int32_t totalMin = 0, totalMax = 0;
    int32_t first = 0, last = 0;
    int32_t step = 1;
    bool vertical = true;
    int32_t buttonSize = 0, trackLength = 0;
    float startRatio = 0.0f, endRatio = 1.0f;
    float thumbStart = 0.0f, thumbEnd = 0.0f;
    const Platform::Brush* background = nullptr;
    PositionFunction onPosition = [](ScrollBarControl&, int32_t, int32_t) {};

    RepeatClickButtonControl& backButton() { return *back; }
    RepeatClickButtonControl& forwardButton() { return *forward; }
    Window::WindowMouse& thumbObject();

private:
    class BarMouse;
    void initialize(int32_t w, int32_t h);
    void placeThumb();

    std::unique_ptr<RepeatClickButtonControl> back, forward;
    std::unique_ptr<BarMouse> thumb;
};

} // namespace Control
