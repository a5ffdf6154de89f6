#pragma once
// The title strip at the top of a pane: its icon, its title and a row of small buttons at
// the right. The icon offers to detach the pane, or opens the window menu of a floating
// pane. A press on a docked pane's title calls the click function at once; on a floating
// pane's title it moves the window when dragged, and is a click when released unmoved.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/ButtonControl.h"
#include "control/DisplayControls.h"

namespace Window {
class WindowClient;
}

namespace Control {

class WindowTitleControl : public Window::WindowControlRenderTarget {
public:
    WindowTitleControl(Window::ControlContainer& parent, int32_t titleHeight, std::u16string title,
        const Platform::Canvas* icon);
    ~WindowTitleControl() override;

    void updateTitle();
    // A button at the right end; earlier ones move left.
    BitmapButtonControl& addBitmapButton(const Platform::Canvas* bitmap);
    IconButtonControl& addIconButton(const IconButtonControl::Shape* glyph);
    // A cross that hides the pane and lays the main window out again.
    IconButtonControl& addCloseButton(Window::WindowClient& client);

    void draw() override;
    void resize() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onLButtonUp(int32_t x, int32_t y) override;
    void onMouseEnter() override;
    void onMouseLeave() override;
    void onColorPickEnd(const Window::PickedColor* color) override;

    std::u16string title;
    int32_t titleHeight;
    std::function<void(WindowTitleControl&)> onClick;
    std::function<void(const Window::PickedColor*)> onColorPick;

    BitmapButtonControl& iconButton() { return *icon; }
    TextControl& label() { return *text; }
    LayoutControl& buttonArea() { return *area; }
    const std::vector<std::unique_ptr<ButtonControl>>& buttons() const { return list; }

private:
    void placeNew(ButtonControl& button);
    template <class B>
    B& add(std::unique_ptr<B> button);

    std::unique_ptr<BitmapButtonControl> icon;
    std::unique_ptr<TextControl> text;
    std::unique_ptr<LayoutControl> area;
    std::vector<std::unique_ptr<ButtonControl>> list;
    bool moving = false;
    bool floatingPress = false; // a press on a floating pane's title, a click unless it moved the window
};

} // namespace Control
