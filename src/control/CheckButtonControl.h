#pragma once
// On/off buttons: a check mark, two bitmaps or a caption. The action flips the state before
// the change function runs, so the function sees the new state.
#include <functional>

#include "control/ButtonControl.h"
#include "resource/TextFormat.h"

namespace Control {

class CheckButtonControl : public ButtonControl {
public:
    CheckButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h,
        bool framed = true);
    CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, bool framed = true);

    void setOnChange(Action change);
    void draw() override;

    bool checked = false;
    bool framed;
    std::function<const Platform::Brush&()> backgroundOf;

protected:
    virtual void drawContent();
};

class CheckBitmapButtonControl : public CheckButtonControl {
public:
    using CheckButtonControl::CheckButtonControl;
    const Platform::Canvas* checkedBitmap = nullptr;
    const Platform::Canvas* uncheckedBitmap = nullptr;

protected:
    void drawContent() override;
};

class CheckTextButtonControl : public CheckButtonControl {
public:
    CheckTextButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    const Resource::TextFormat* format;
    std::u16string caption;

protected:
    void drawContent() override;
};

} // namespace Control
