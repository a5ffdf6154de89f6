#pragma once
// The buttons of panes and title bars: windowless controls whose action runs when the left
// button goes down on them, with hover, pressed and disabled looks from the style colours
// and an optional tooltip.
#include <cstdint>
#include <functional>
#include <string>

#include "media/RenderTarget.h"
#include "system/Timer.h"
#include "window/WindowControl.h"

namespace Control {

class ButtonControl : public Window::WindowControlRenderTarget {
public:
    using Action = std::function<void(ButtonControl&)>;

    ButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);

    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }
    void onRelease() override { draw(); }
    void onMouseHover() override;

    Action action;
    std::u16string toolTip;

    // The body by state: disabled, pressed, hovered, plain.
    const Platform::Brush& bodyBrush();
    // "Text" when enabled, "TextDisable" when not.
    const Platform::Brush& captionBrush();

protected:
    // The press belongs to this button from now on (no drag threshold applies).
    void takePress();
    void drawFrame();
    void runAction();
};

class BitmapButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
    void draw() override;

    const Platform::Canvas* bitmap = nullptr;
    bool selected = false;
    const Platform::Brush* background = nullptr;
};

class IconButtonControl : public ButtonControl {
public:
    using Shape = Media::RenderTarget::IconShape;
    using ButtonControl::ButtonControl;
    void draw() override;

    const Shape* glyph = nullptr;
    bool selected = false;
    const Platform::Brush* background = nullptr;
    const Platform::Brush* glyphBrush = nullptr;
};

// A glyph button that runs its action again while it is held: after the keyboard's repeat
// delay, then at its repeat interval.
class RepeatClickButtonControl : public IconButtonControl {
public:
    using IconButtonControl::IconButtonControl;
    ~RepeatClickButtonControl() override;

    void onLButtonDown(int32_t x, int32_t y) override;
    void onRelease() override;
    // One tick of the repeat timer (public so the repetition can be stepped).
    void repeat();

    Action onPress;
    Action onReleased;

private:
    System::Timer timer;
};

} // namespace Control
