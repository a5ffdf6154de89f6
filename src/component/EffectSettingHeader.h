#pragma once
// The header row of an effect block: the fold button at the left, the effect's name (and
// its output's, for an input), and from the right edge leftwards the enable check, the lock
// check, the switch button and, for a drawn object, the clipping and camera checks. Every
// check but the fold button is an edit of its own: one transaction, one undo step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/ButtonControl.h"
#include "control/CheckButtonControl.h"
#include "control/DisplayControls.h"
#include "window/WindowControl.h"

namespace Component {

class EffectSetting;

class EffectSettingHeader : public Window::WindowControlRenderTarget {
public:
    // Placed in the block's row container from y to y + height.
    EffectSettingHeader(EffectSetting& block, Window::ControlContainer& container, int32_t y, int32_t height);
    ~EffectSettingHeader() override;

    void draw() override;
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }
    // A press on the header's empty part is a press on its block (a drag of the block).
    void onLButtonDown(int32_t x, int32_t y) override;

    // The checks as the effect's marks and the object's flags say.
    void reload();
    // The fold button's arrow: right while folded, down while open.
    void showFolded(bool folded);
    // "名前" or, for an input, "入力 [出力]", in the language shown.
    std::u16string titleText() const;

    Control::IconButtonControl& foldButton() { return *fold; }
    Control::CheckButtonControl& enableCheck() { return *enable; }
    Control::CheckBitmapButtonControl* lockCheck() { return lock.get(); }
    Control::CheckBitmapButtonControl* clippingCheck() { return clipping.get(); }
    Control::CheckBitmapButtonControl* cameraCheck() { return camera.get(); }
    Control::BitmapButtonControl* switchButton() { return switcher.get(); }
    Control::TextControl& title() { return *titleControl; }

private:
    // The buttons' ground follows the block and the header: selected, hovered, plain.
    const Platform::Brush& buttonBackground();
    // Puts the next button at the right of those placed so far and narrows the title.
    template <class Button>
    std::unique_ptr<Button> place(const char16_t* toolTip);

    EffectSetting& block;
    int32_t buttonSize;
    int32_t placed = 0;
    std::unique_ptr<Control::IconButtonControl> fold;
    std::unique_ptr<Control::TextControl> titleControl;
    std::unique_ptr<Control::CheckButtonControl> enable;
    std::unique_ptr<Control::CheckBitmapButtonControl> lock;
    std::unique_ptr<Control::BitmapButtonControl> switcher;
    std::unique_ptr<Control::CheckBitmapButtonControl> clipping;
    std::unique_ptr<Control::CheckBitmapButtonControl> camera;
    // In drawing order, after the title.
    std::vector<Control::ButtonControl*> buttons;
};

} // namespace Component
