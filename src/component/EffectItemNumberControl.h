#pragma once
// The row of a number item: a header button with the item's name, and one slider (or two:
// the start and end of the shown section) with typed fields. Each drag, typed value or
// wheel turn is one undo step covering the focused object and the other selected objects.
#include <functional>
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/SliderInputControl.h"
#include "control/TextIconButtonControl.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDefine.h"
#include "window/WindowClient.h"

namespace Component {

class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
public:
    using Conversion = std::function<double(double value, bool isLastValue)>;

    EffectItemNumberControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemNumberControl() override;

    void layout() override;
    void refresh() override;
    void reload() override;

    void setValueConversion(Conversion toShown, Conversion toStored, double step);
    // The header's menu: the movements, the movement's flags, its setting and the group.
    std::vector<Window::MenuEntry> movementMenu();
    void showMovementMenu();
    // The header's icon: the time window takes the item when its movement has a time curve,
    // else the movement's setting is asked for.
    void editMovementIcon();
    // A movement setting as the header shows it: six decimals less the trailing zeros.
    static std::u16string settingText(double value);
    void updateMovement(const Effect::MovementDefine& define);
    void updateMovementFlag(const Edit::ObjectRef& object, const Effect::MovementBase* movement, uint32_t flag);

    // Whether the section's start and end show side by side for a value count.
    static bool twoSliders(int32_t viewMode, int32_t valueCount);
    static int32_t shownIndexFor(int32_t viewMode, int32_t valueCount, int32_t windowIndex);

    Control::SliderInputControl& startSlider() { return *start; }
    Control::SliderInputControl& endSlider() { return *end; }
    Control::TextIconButtonControl& headerButton() { return *header; }
    int32_t shownIndex() const { return shown; }

private:
    void applyRange();
    void beginInteraction();
    void changeValue(Control::SliderInputControl& slider, int32_t offset);
    void endInteraction();
    bool isTwo() const;
    // Runs a change on the row's item and on the matching number item of every other
    // selected object, inside a transaction that rebuilds the rows and is one undo step.
    void changeNumber(const std::function<void(Edit::Object&, Effect::EffectItemNumber&)>& change);

    int32_t valueCount = 0;
    int32_t shown = 0;
    Conversion toShown, toStored;
    double stepOverride = 0;
    std::unique_ptr<Control::TextIconButtonControl> header;
    std::unique_ptr<Control::SliderInputControl> start, end;
};

} // namespace Component
