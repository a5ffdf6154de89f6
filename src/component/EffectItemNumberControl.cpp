/*
 * Edits the values of a number item through one slider, or two for neighbouring values. The member
 * shown is the index of the first visible value; the view mode and valueCount decide whether the
 * end slider presents the next one. Stored units are divided by the denominator, and converted if
 * a conversion is set, on the way to the sliders; changeValue converts back, writes the item and
 * then the matching items of other objects. refresh follows the shared shown index, while
 * beginInteraction and endInteraction enclose each edit in a gesture.
 */
#include "component/EffectItemNumberControl.h"

#include <algorithm>

#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/MovementBase.h"
#include "system/Log.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Component {

namespace {

// The header's icons: a rising curve for the time curve, a small slider for the setting.
const std::vector<Media::RenderTarget::IconLine> kCurveLines{{0.2f, 0.8f, 0.45f, 0.7f, 0.12f},
    {0.45f, 0.7f, 0.6f, 0.35f, 0.12f}, {0.6f, 0.35f, 0.85f, 0.2f, 0.12f}};
const Media::RenderTarget::IconShape kCurveGlyph{nullptr, nullptr, &kCurveLines};
const Platform::DrawRect kSettingKnob{0.4f, 0.3f, 0.6f, 0.7f};
const std::vector<Media::RenderTarget::IconLine> kSettingLine{{0.15f, 0.5f, 0.85f, 0.5f, 0.12f}};
const Media::RenderTarget::IconShape kSettingGlyph{nullptr, &kSettingKnob, &kSettingLine};

} // namespace

EffectItemNumberControl::EffectItemNumberControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    header = std::make_unique<Control::TextIconButtonControl>(*children, margin, 0, labelWidth, -2);
    header->caption = item ? item->getDisplayName() : u"";
    header->action = [this](Control::ButtonControl&) { showMovementMenu(); };
    if (const Effect::MovementBase* movement = item ? item->movement : nullptr) {
        header->toolTip = Translate::TranslateService::isActive()
            ? Translate::TranslateService::get()->translate(Translate::TranslateService::Effect, movement->name)
            : movement->name;
        if (!movement->defaultSettings.empty() && !item->settings.empty())
            header->toolTip += u" : " + settingText(item->settings.front());
        // The time curve takes precedence: a movement with both a time control and default
        // settings gets the curve icon, and one with neither gets no icon and no icon action.
        if (movement->timeControl) {
            header->glyph = &kCurveGlyph;
            header->glyphToolTip = u"時間制御を編集";
        } else if (!movement->defaultSettings.empty()) {
            header->glyph = &kSettingGlyph;
            header->glyphToolTip = u"設定値を変更";
        }
        if (header->glyph)
            header->glyphAction = [this](Control::ButtonControl&) { editMovementIcon(); };
    }
    start = std::make_unique<Control::SliderInputControl>(*children, 0, 0, 0);
    end = std::make_unique<Control::SliderInputControl>(*children, 0, 0, 0);
    // Offset 0 means the value at shown, 1 the one after it. changeValue adds the offset to shown
    // at the time of the edit, so the callbacks stay right after refresh has moved shown.
    for (const auto& [slider, offset] : {std::pair{start.get(), 0}, std::pair{end.get(), 1}}) {
        // A structured binding is named once more for the lambda: not every compiler we build
        // with lets a lambda capture it.
        const int side = offset;
        slider->onBegin = [this](Control::SliderInputControl&) { beginInteraction(); };
        slider->onEnd = [this](Control::SliderInputControl&) { endInteraction(); };
        slider->onValueChanged = [this, side](Control::SliderInputControl& s) { changeValue(s, side); };
        settings.applySliderOptions(*slider, true);
        if (item && item->zeroText)
            slider->zeroText = item->zeroText;
        block.joinFocusGroup(slider->field());
    }
    if (!item)
        return;
    // The count, and then shown, must be set before reload, which uses both to choose the value
    // and its end marks.
    valueCount = int32_t(item->values.size());
    if (!item->enabled) {
        // Greyed: the name in the disabled colour, the sliders empty, and no input.
        header->enabled = false;
        start->enabled = false;
        end->enabled = false;
    }
    applyRange();
    shown = shownIndexFor(settings.sectionViewMode, valueCount, settings.sectionState().shownIndex);
    reload();
}

EffectItemNumberControl::~EffectItemNumberControl()
{
    end.reset();
    start.reset();
    header.reset();
}

bool EffectItemNumberControl::twoSliders(int32_t viewMode, int32_t count)
{
    // Mode 2 uses both sliders from two values up, mode 1 only for exactly two, so three values in
    // mode 1 get a single slider.
    return (viewMode == 2 && count >= 2) || (viewMode == 1 && count == 2);
}

int32_t EffectItemNumberControl::shownIndexFor(int32_t viewMode, int32_t count, int32_t windowIndex)
{
    // The last permitted start leaves room for the second slider. With five values in mode 2 a
    // window index of 4 becomes 3, showing values 3 and 4; with one slider it stays 4. With no
    // values the limit is 0, not -1.
    const int32_t last = std::max(0, twoSliders(viewMode, count) ? count - 2 : count - 1);
    return std::min(last, windowIndex);
}

bool EffectItemNumberControl::isTwo() const { return twoSliders(settings.sectionViewMode, valueCount); }

// Needs a non-null item, which both callers check. With denominator 100, a stored maximum of 5000
// is shown as 50, and the step is 0.01 unless stepOverride is positive.
void EffectItemNumberControl::applyRange()
{
    const double d = item->denominator;
    const double step = stepOverride > 0 ? stepOverride : 1.0 / d;
    // The range is the same for both sliders: its default and minimum shown as beginnings, its
    // maximum as an end (in frames: from the first frame to the last, whichever slider).
    auto shownValue = [&](int32_t units, bool last) { return toShown ? toShown(units / d, last) : units / d; };
    for (auto* slider : {start.get(), end.get()})
        slider->setRange(shownValue(item->defaultValue, false), shownValue(item->minimum, false),
            shownValue(item->maximum, true), step);
}

// The two conversions must undo each other, since changeValue stores through one what reload shows
// through the other. A step of zero or less falls back to one stored unit.
void EffectItemNumberControl::setValueConversion(Conversion shownOf, Conversion storedOf, double step)
{
    toShown = std::move(shownOf);
    toStored = std::move(storedOf);
    stepOverride = step;
    if (item) {
        applyRange();
        reload();
    }
}

void EffectItemNumberControl::reload()
{
    if (!item)
        return;
    if (item->values.empty()) {
        // Nothing to show: the slider stays, disabled, rather than the row failing.
        start->enabled = false;
        end->enabled = false;
        return;
    }
    const double d = item->denominator;
    const int32_t i = item->clampValueIndex(shown);
    // A lone value is both first and last and is then converted as a beginning. changeValue
    // applies the same rule; if they differed, an edit would store something other than what was
    // shown.
    const bool first = shown == 0, last = shown + 1 == valueCount;
    start->leftMark = first;
    start->rightMark = last;
    start->setValue(toShown ? toShown(item->values[size_t(i)] / d, last && !first) : item->values[size_t(i)] / d);
    if (isTwo()) {
        const int32_t j = item->clampValueIndex(shown + 1);
        // The second slider sits at least at index 1, so unlike the first it needs no exception
        // for a lone value.
        const bool endLast = shown + 2 == valueCount;
        end->leftMark = false;
        end->rightMark = endLast;
        end->setValue(toShown ? toShown(item->values[size_t(j)] / d, endLast) : item->values[size_t(j)] / d);
    }
}

void EffectItemNumberControl::refresh()
{
    if (!item)
        return;
    // The index is capped by this item's own count: with three values and one slider, a move of
    // the window from 2 to 4 leaves shown at 2 and nothing is redrawn.
    const int32_t index = shownIndexFor(settings.sectionViewMode, valueCount, settings.sectionState().shownIndex);
    if (index == shown)
        return;
    shown = index;
    reload();
    start->draw();
    if (end->visible)
        end->draw();
}

void EffectItemNumberControl::layout()
{
    const int32_t x = margin + labelWidth + margin;
    if (isTwo()) {
        // The three margins are at the left edge, after the label and at the right edge. With
        // width 400, margin 4 and labelWidth 100, avail is 288 and w is 143: start covers 108 to
        // 251 and end 253 to 396. The floor of 1 keeps the width positive in a narrow row.
        const int32_t avail = fullRect.width - 3 * margin - labelWidth;
        const int32_t w = std::max(1, avail / 2 - 1);
        start->setAnchors(x, 0, w, -2);
        end->setAnchors(-margin - w, 0, w, -2);
        end->visible = true;
    } else {
        start->setAnchors(x, 0, -margin, -2);
        end->setAnchors(0, 0, 0, 0);
        end->visible = false;
    }
    EffectItemBaseControl::layout();
}

void EffectItemNumberControl::beginInteraction() { beginGesture(); }

void EffectItemNumberControl::changeValue(Control::SliderInputControl& slider, int32_t offset)
{
    if (!item || item->values.empty())
        return;
    const int32_t index = std::clamp(shown + offset, 0, valueCount - 1);
    const bool last = index + 1 == valueCount && index != 0;
    // The converted number is kept in x, so the other objects get the same stored value as this
    // item.
    const double x = toStored ? toStored(slider.getValue(), last) : slider.getValue();
    // The slider has drawn the new value; the pane need not paint the other rows for it.
    const SettingComponent::RowDrawn drawn(settings);
    // Declared after drawn and therefore destroyed before it, so the mark is still in force while
    // the section closes.
    Edit::UpdateSection section;
    beginChange(section);
    item->setValue(index, x);
    // Follows setValue, so the item already holds the new value when the effect is told.
    Effect::EffectBase::notifyItemChanged(section, target().get(), *effect, *item);
    // Other objects follow only while their item moves the same way with as many values.
    const Effect::EffectItemNumber& own = *item;
    writeSelected(
        own,
        [&own](const Effect::EffectItem& other) {
            // Equal counts also keep index within the other item's values, and the cast here is
            // what makes the static_cast in the writer valid.
            auto* j = dynamic_cast<const Effect::EffectItemNumber*>(&other);
            return j && j->movement == own.movement && j->values.size() == own.values.size();
        },
        [index, x](Effect::EffectItem& other) { static_cast<Effect::EffectItemNumber&>(other).setValue(index, x); },
        false);
}

void EffectItemNumberControl::endInteraction() { endGesture(); }

} // namespace Component
