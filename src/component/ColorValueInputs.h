#pragma once
// Two blocks of three slider rows for the colour window: R, G, B (0-255) and H (degrees),
// S and V (percent). A slider gesture is one undo step; Tab and Shift+Tab move between the
// three fields of a block.
#include <array>
#include <memory>

#include "window/WindowControl.h"

namespace Control {
class LayoutControl;
class SliderInputControl;
class TextControl;
} // namespace Control

namespace Component {

class EffectColorSettingComponent;

class EffectColorInputBase : public Window::WindowControlRenderTarget {
public:
    static constexpr int kRows = 3;

    EffectColorInputBase(EffectColorSettingComponent& window, Window::ControlContainer& parent);
    ~EffectColorInputBase() override;

    void draw() override;
    void resize() override;
    // Loads the three values from the window's colour and re-reads the slider options.
    virtual void updateValues();

    Control::SliderInputControl& slider(int row) { return *sliders[size_t(row)]; }
    // The block's height in the window's layout.
    int32_t blockHeight() const { return 3 * pitch + 2; }

protected:
    void build(const std::array<const char16_t*, kRows>& labels, double maximum, double step);
    virtual void valueChanged(int row, double value) = 0;

    EffectColorSettingComponent& window;
    int32_t itemHeight, margin, pitch;

private:
    Window::ControlContainer inner;
    std::unique_ptr<Control::LayoutControl> layoutArea;
    std::array<std::unique_ptr<Control::TextControl>, kRows> labels;
    std::array<std::unique_ptr<Control::SliderInputControl>, kRows> sliders;
};

class EffectColorInputRGBControl : public EffectColorInputBase {
public:
    EffectColorInputRGBControl(EffectColorSettingComponent& window, Window::ControlContainer& parent);
    void updateValues() override;

protected:
    void valueChanged(int row, double value) override;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
public:
    EffectColorInputHSVControl(EffectColorSettingComponent& window, Window::ControlContainer& parent);
    void updateValues() override;

protected:
    void valueChanged(int row, double value) override;
};

} // namespace Component
