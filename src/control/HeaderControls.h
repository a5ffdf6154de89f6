#pragma once
// A header strip with a title and a second text, and a text display with a clear mark (a
// cross) that shows at its right end while the mouse is over it.
#include <functional>
#include <string>

#include "resource/TextFormat.h"
#include "window/WindowControl.h"

namespace Control {

class TitleHeaderControl : public Window::WindowControlRenderTarget {
public:
    TitleHeaderControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    void draw() override;
    // Shown above a docked pane; hidden and taking no space while the pane floats in a window
    // of its own, whose title bar names it. Returns the height the header takes.
    int32_t fitPane(bool floating);

    const Resource::TextFormat* format;
    std::function<std::u16string()> title;
    std::u16string secondText;
    int32_t headerHeight;
};

class TextClearButtonControl : public Window::WindowControlRenderTarget {
public:
    TextClearButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    void draw() override;
    void onMouseEnter() override;
    void onMouseLeave() override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onLButtonDown(int32_t x, int32_t y) override;

    const Resource::TextFormat* format;
    std::u16string text;
    std::function<void(TextClearButtonControl&)> onClear;
    std::function<bool(TextClearButtonControl&)> clearFilter;
    std::function<const Platform::Brush&()> backgroundOf;
    bool markShown = false, markHovered = false;
};

} // namespace Control
