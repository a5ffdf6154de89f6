#pragma once
// Buttons with a caption: centred, left with a drop-down mark, or centred and cut with an
// ellipsis; the wheel variant also takes wheel turns while hovered.
#include <functional>

#include "control/ButtonControl.h"
#include "resource/TextFormat.h"

namespace Control {

class TextButtonControl : public ButtonControl {
public:
    enum Align : int32_t { kCentre = 0, kLeftDropDown = 1, kCentreEllipsis = 2 };

    TextButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    void draw() override;

    // Where the caption lands for a laid-out size W x H (after the minimum inset of 3).
    void captionPosition(int32_t textWidth, int32_t textHeight, int32_t& x, int32_t& y) const;

    const Resource::TextFormat* format;
    std::u16string caption;
    int32_t align = kCentre;
};

class TextButtonWheelControl : public TextButtonControl {
public:
    using TextButtonControl::TextButtonControl;

    void onMouseEnter() override;
    void onMouseLeave() override;
    bool acceptsWheel() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;

    std::function<void(TextButtonWheelControl&, int16_t)> onWheel;
    std::function<bool(TextButtonWheelControl&)> wheelFilter;
};

} // namespace Control
