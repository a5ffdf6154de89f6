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

} // namespace Control
