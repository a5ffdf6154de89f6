#pragma once
// A caption button with a separately clickable glyph at its right end (its own object one
// level above the button, so it has its own hover, press and tooltip).
#include <memory>

#include "control/ButtonControl.h"
#include "resource/TextFormat.h"

namespace Control {

class TextIconButtonControl : public ButtonControl {
public:
    TextIconButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~TextIconButtonControl() override;

    void draw() override;
    void resize() override;

    const Resource::TextFormat* format;
    std::u16string caption;
    const IconButtonControl::Shape* glyph = nullptr;
    std::u16string glyphToolTip;
    Action glyphAction;

    Window::WindowMouse& glyphPart();

private:
    class IconControl;
    std::unique_ptr<IconControl> icon;
};

// A bitmap button that changes a value by dragging up and down: one step per 2 pixels,
// the value shown beside it while dragging.
class SliderButtonControl : public BitmapButtonControl {
public:
    using BitmapButtonControl::BitmapButtonControl;

    virtual int32_t value() const = 0;
    virtual std::u16string valueText() const = 0;
    virtual void setValue(int32_t start, int32_t steps) = 0;

    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRelease() override;

    int32_t startValue = 0;
};

} // namespace Control
