#pragma once
// The colour setting window: one colour item of an object edited on a hue ring, by typed
// RGB and HSV values and from a palette of 64 colours. Every change is written back into
// the item (and the matching items of the other selected objects) inside one edit
// transaction; a drag or a slider gesture is one undo step however many values it wrote.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/ItemTarget.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "undo/ColorSettingUndo.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class RectControl;
class WindowTitleControl;
} // namespace Control
namespace Edit {
class EditService;
class Object;
} // namespace Edit
namespace Effect {
class EffectBase;
class EffectItemColor;
} // namespace Effect
namespace Undo {
class UndoService;
}

namespace Component {

class EffectColorCircleControl;
class EffectColorInputRGBControl;
class EffectColorInputHSVControl;
class EffectColorPaletteControl;
class EffectColorPreviewControl;

using ColorFloat4 = std::array<float, 4>;

// The index of a style brush by its key ("AnchorHover"); "Text" when the style has none.
size_t styleBrushIndex(const char* key);

// The colour item the window edits, and the effects of the other selected objects that
// take the same change.
struct ColorItemTarget : ItemTarget {
    std::vector<std::shared_ptr<Effect::EffectBase>> others;

    // The item is always a colour item.
    Effect::EffectItemColor* colorItem() const;

    // "<effect> [<item>]", with " (複数)" when others take the change too.
    std::u16string getTitle() const;
    void addEffectUpdates(Undo::UndoService& undo) const;
};

// The colours the window keeps, and the hue, saturation and value beside them so that a
// grey keeps its hue and black its saturation.
struct ColorState {
    ColorFloat4 current{0, 0, 0, 1};
    ColorFloat4 previous{0, 0, 0, 1};
    ColorFloat4 copy{0, 0, 0, 1};
    float hue = 0, saturation = 0, value = 0;

    // False (nothing changes, not even alpha) when c has the current colour's 8-bit RGB.
    bool setColor(const ColorFloat4& c);
    // Hue, saturation and value set as they are; the colour follows them.
    void setHsv(float h, float s, float v);
    static bool sameBytes(const ColorFloat4& a, const ColorFloat4& b);
    // The grey that stands out against a colour: luminance moved by 0.66, within 0.2-0.8.
    static float contrastGrey(const ColorFloat4& c);
};

class EffectColorSettingComponent : public Window::WindowClientRenderTarget,
                                    public Event::EventInstance,
                                    public ColorSettingSource {
public:
    EffectColorSettingComponent();
    ~EffectColorSettingComponent() override;

    void draw() override;
    void resize() override { layoutControls(); }
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    void recreateInstance() override;

    ColorNumbers getColorNumbers() const override;
    void setColorNumbers(const ColorNumbers& numbers) override;

    void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item, bool withSelection);
    void updateFromTarget();
    void setColor(const ColorFloat4& c);
    void setHsv(float h, float s, float v) { state.setHsv(h, s, v); }
    void applyColor();
    void onFocusObject(const std::shared_ptr<Edit::Object>& object);
    void updateTitle();
    void redrawControls();
    void updateInputs();
    void showTargetMenu();
    std::vector<Window::MenuEntry> targetMenu();
    void pickScreenColor();
    void layoutControls();
    // Opens the undo step of a gesture (when there is a target); endGesture commits it.
    void beginGesture();
    void endGesture();
    // The previous colour and the current one change places, as one undo step.
    void swapPrevious();
    void setCircleAngle(int32_t degrees);

    bool hasTarget() const { return target.item != nullptr; }
    const ColorItemTarget& getTarget() const { return target; }
    ColorState& colors() { return state; }
    const ColorState& colors() const { return state; }
    int32_t circleAngle() const { return colorCircleAngle; }
    std::u16string& selectPalette() { return selectPaletteName; }

    Control::WindowTitleControl& titleBar() { return *title; }
    EffectColorPreviewControl& preview() { return *previewControl; }
    EffectColorInputRGBControl& rgbInputs() { return *rgb; }
    EffectColorInputHSVControl& hsvInputs() { return *hsv; }
    EffectColorCircleControl& circle() { return *circleControl; }
    EffectColorPaletteControl& palette() { return *paletteControl; }

    Edit::EditService* edit;

private:
    void releaseTarget();
    // Lets the target go when its effect or object is no longer in the project.
    void dropRemovedTarget();

    System::Config::Section config{"Window.setting.color"};
    int32_t colorCircleAngle = 60;
    std::u16string selectPaletteName;
    System::Config::Int configAngle{config, "ColorCircleAngle", &colorCircleAngle, 60};
    System::Config::String configPalette{config, "SelectPalette", &selectPaletteName, u""};
    std::unique_ptr<System::Config::SectionSaver> saver;

    int32_t itemHeight = 0, margin = 0;
    bool gestureOpen = false;
    ColorItemTarget target;
    ColorState state;

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::WindowTitleControl> title;
    std::unique_ptr<Control::RectControl> band;
    std::unique_ptr<EffectColorPreviewControl> previewControl;
    std::unique_ptr<EffectColorInputRGBControl> rgb;
    std::unique_ptr<EffectColorCircleControl> circleControl;
    std::unique_ptr<EffectColorInputHSVControl> hsv;
    std::unique_ptr<EffectColorPaletteControl> paletteControl;
};

// The current colour with the previous one in a corner swatch; a click on the swatch
// brings the previous colour back.
class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPreviewControl(EffectColorSettingComponent& window, Window::ControlContainer& parent);

    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void draw() override;
    bool onSwatch(int32_t x, int32_t y) const;

private:
    EffectColorSettingComponent& window;
    bool hover = false;
};

} // namespace Component
