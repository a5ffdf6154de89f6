#pragma once
// The rows that are one button: a push button running the handler its effect attached, and
// a choice shown as a button that opens a menu of the choices. A button takes its share of
// the row's width, so several share one line of the block; neither has a header.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/TextButtonControl.h"
#include "effect/EffectItemButton.h"
#include "effect/EffectItemSelect.h"

#include "window/WindowClient.h"

namespace Component {

// The button inside its share: inset by the margin on the left only where the share starts
// at the row's left edge, always on the right.
void placeShareButton(Window::WindowControl& button, float left, int32_t margin);

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
public:
    EffectItemButtonControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemButtonControl() override;

    void layout() override;
    // Calls the item's handler, when it has one.
    void click();

    Control::TextButtonControl& button() { return *body; }

private:
    std::unique_ptr<Control::TextButtonControl> body;
};

class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelectButton> {
public:
    EffectItemSelectButtonControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemSelectButtonControl() override;

    void layout() override;
    void reload() override;
    std::vector<Window::MenuEntry> choiceMenu();
    void select(int32_t key);

    Control::TextButtonControl& button() { return *body; }

private:
    std::unique_ptr<Control::TextButtonControl> body;
};

} // namespace Component
