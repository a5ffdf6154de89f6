/*
 * Builds rows of label and slider and couples them to the colour window in both directions. Moving
 * a slider passes its row and value to the derived block, which converts them, sets the window's
 * colour and applies it. In the other direction updateValues reads the colour state back into the
 * sliders. The blocks keep no colour of their own, so they have to be updated when the colour
 * changes elsewhere.
 */
#include "component/ColorValueInputs.h"

#include <algorithm>
#include <cmath>

#include "component/EffectColorSettingComponent.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "control/DisplayControls.h"
#include "control/EditControl.h"
#include "control/SliderInputControl.h"
#include "media/RGB8.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "window/StyleBrushTable.h"

namespace Component {

namespace {

int32_t layoutValue(const char* key) { return Setting::SettingService::get()->layout().getValue(key).toInt(); }

} // namespace

// pitch is computed from itemHeight, so the declaration order of these members matters. The inner
// container refers to this control's own rectangles, which places and clips the rows with the
// block.
EffectColorInputBase::EffectColorInputBase(EffectColorSettingComponent& window, Window::ControlContainer& parent)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), window(window), itemHeight(layoutValue("SettingItemHeight")),
      margin(layoutValue("SettingItemMarginWidth")), pitch(itemHeight + 2),
      inner(container.owner, &fullRect, depth)
{
    inner.clipRect = &visibleRect;
    layoutArea = std::make_unique<Control::LayoutControl>(inner, 0, 0, 0, 0);
}

// The rows go before the layout area, and inner, in which all of them were created, is destroyed
// after this body. The destructor stands here because the header only forward-declares the owned
// types.
EffectColorInputBase::~EffectColorInputBase()
{
    for (auto& s : sliders)
        s.reset();
    for (auto& l : labels)
        l.reset();
    layoutArea.reset();
}

void EffectColorInputBase::build(const std::array<const char16_t*, kRows>& names, double maximum, double step)
{
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    for (int k = 0; k < kRows; ++k) {
        // With an item height of 20 the pitch is 22, so the rows start at 0, 22 and 44 and
        // blockHeight gives 68.
        const int32_t y = k * pitch;
        labels[size_t(k)] = std::make_unique<Control::TextControl>(inner, 0, y, itemHeight, itemHeight, names[size_t(k)],
            Control::TextControl::kCentre);
        auto& s = *(sliders[size_t(k)] = std::make_unique<Control::SliderInputControl>(inner, itemHeight, y, itemHeight));
        s.anchorW = 0;
        s.setRange(0, 0, maximum, step);
        // However narrow, the block keeps its buttons.
        s.forceButtons = true;
        s.field().join(group);
        s.onBegin = [this](Control::SliderInputControl&) { window.beginGesture(); };
        s.onValueChanged = [this, k](Control::SliderInputControl& c) { valueChanged(k, c.getValue()); };
        s.onEnd = [this](Control::SliderInputControl&) { window.endGesture(); };
    }
    // Derived constructors call build from their body, so this virtual call already reaches their
    // version. It reads all the sliders and therefore must follow the loop.
    updateValues();
}

void EffectColorInputBase::updateValues()
{
    const auto* settings = System::Singleton<SettingComponent>::get();
    for (auto& s : sliders) {
        // Slots are empty until build has run.
        if (!s)
            continue;
        // Without a SettingComponent the mouse stays visible and the position cursor is shown.
        s->hideMouse = settings && settings->slideMouseHidden != 0;
        s->showPositionCursor = !settings || settings->sliderCursorHidden == 0;
    }
}

void EffectColorInputBase::draw()
{
    if (!visible || fullRect.width <= 0 || fullRect.height <= 0)
        return;
    {
        // This scope covers just the background and closes before the children draw. If it is
        // empty, the children are skipped as well.
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kGrouping));
    }
    // Iterates over a copy, so a change to the child list during drawing cannot invalidate the
    // loop.
    for (Window::WindowControl* c : std::vector<Window::WindowControl*>(inner.children))
        if (c->visible)
            c->draw();
}

void EffectColorInputBase::resize() { inner.updateLayout(); }

EffectColorInputRGBControl::EffectColorInputRGBControl(EffectColorSettingComponent& window,
    Window::ControlContainer& parent)
    : EffectColorInputBase(window, parent)
{
    build({u"R", u"G", u"B"}, 255, 1.0);
}

void EffectColorInputRGBControl::updateValues()
{
    EffectColorInputBase::updateValues();
    const auto& c = window.colors().current;
    const Media::RGB8 bytes(c[0], c[1], c[2]);
    slider(0).setValue(bytes.r);
    slider(1).setValue(bytes.g);
    slider(2).setValue(bytes.b);
}

void EffectColorInputRGBControl::valueChanged(int row, double value)
{
    // Starts from the float colour, not from the rounded slider values, so the other two channels
    // and the fourth component go into setColor unchanged.
    ColorFloat4 c = window.colors().current;
    // Fractions are cut off, not rounded: 127.9 becomes 127 / 255, about 0.498.
    c[size_t(row)] = float(std::trunc(value)) / 255.0f;
    // Through setColor, so that a grey keeps its hue and black its saturation.
    window.setColor(c);
    window.applyColor();
}

EffectColorInputHSVControl::EffectColorInputHSVControl(EffectColorSettingComponent& window,
    Window::ControlContainer& parent)
    : EffectColorInputBase(window, parent)
{
    build({u"H", u"S", u"V"}, 100, 0.1);
    // build gave all rows 0 to 100, so hue gets its degrees here. The values were loaded under the
    // old range, where a hue of 0.5, or 180 degrees, lies outside; hence the second load.
    slider(0).setRange(0, 0, 360, 0.1);
    updateValues();
}

void EffectColorInputHSVControl::updateValues()
{
    EffectColorInputBase::updateValues();
    // Reads the stored hue and saturation instead of deriving them from RGB, where a grey would
    // have no hue to show.
    const ColorState& s = window.colors();
    slider(0).setValue(double(s.hue) * 360.0);
    slider(1).setValue(double(s.saturation) * 100.0);
    slider(2).setValue(double(s.value) * 100.0);
}

void EffectColorInputHSVControl::valueChanged(int row, double value)
{
    const ColorState& s = window.colors();
    float h = s.hue, sat = s.saturation, v = s.value;
    // Just the moved row is converted back to 0..1, for example 90 degrees to 0.25; the other two
    // go back exactly as stored.
    switch (row) {
    case 0: h = std::clamp(float(value / 360.0), 0.0f, 1.0f); break;
    case 1: sat = std::clamp(float(value / 100.0), 0.0f, 1.0f); break;
    default: v = std::clamp(float(value / 100.0), 0.0f, 1.0f); break;
    }
    window.setHsv(h, sat, v);
    window.applyColor();
}

} // namespace Component
