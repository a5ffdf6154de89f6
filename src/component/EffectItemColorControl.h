#pragma once
// The row of a colour item: a header with the item's name, the colour as six hexadecimal
// digits to type, a button that picks the colour off the screen, a swatch and the decimal
// components.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/EffectItemBaseControl.h"
#include "control/ButtonControl.h"
#include "control/ButtonInputControl.h"
#include "control/DisplayControls.h"
#include "control/TextIconButtonControl.h"
#include "effect/EffectItemColor.h"
#include "media/RGB8.h"
#include "window/WindowClient.h"

namespace Component {

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
public:
    EffectItemColorControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemColorControl() override;

    void reload() override;
    void layout() override;
    void onColorPickEnd(const Window::PickedColor* picked) override;

    // Three pairs of characters, each read for its leading hexadecimal digits; none when a
    // pair begins with anything else or the text is not six characters after trimming.
    static std::optional<uint32_t> parseHex(std::u16string_view text);
    // The swatch outline's grey: the colour's luminance moved by 0.66, kept within 0.2-0.8.
    static float outlineGrey(uint8_t red, uint8_t green, uint8_t blue);

    // The preset colours; a chosen one becomes the item's colour in one undo step.
    std::vector<Window::MenuEntry> presetMenu();
    // The colour written here and into the other selected objects' same items.
    void setColour(const Media::RGB8& colour);
    // The next click on the screen gives the colour; a script colour that holds one is
    // emptied first, in its own undo step, so that a cancelled pick leaves it empty.
    void startPick();

    Control::ButtonInputControl& hexEntry() { return *hex; }
    Control::BitmapButtonControl& pickButton() { return *picker; }
    bool isPicking() const { return picking; }
    Control::TextIconButtonControl& headerButton() { return *header; }
    const std::u16string& componentText() const { return components->text; }

private:
    void typed(const std::u16string& text);
    void paintSwatch(Control::RectControl& swatch);

    std::unique_ptr<Control::TextIconButtonControl> header;
    std::unique_ptr<Control::ButtonInputControl> hex;
    std::unique_ptr<Control::BitmapButtonControl> picker;
    std::unique_ptr<Control::RectControl> swatch;
    std::unique_ptr<Control::TextControl> components;
    bool picking = false;
};

} // namespace Component
