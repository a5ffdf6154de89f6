/*
 * Holds a number as the integer raw, where value = raw / scale, and keeps its text, bar and edit
 * field in step. Drags, arrow keys and the two buttons change it through changeRaw, which also
 * rewrites the field. Typing and the wheel over the field go through applyText, which leaves the
 * field's text alone. Both report to onValueChanged, while setValue, meant for the program, does
 * not. The bar and the field share one place, and setEditing swaps them. setRange has to fix the
 * scale and limits before values and drag units make sense.
 */
#include "control/SliderInputControl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "control/InlineEdit.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;
namespace VK = Platform::VirtualKey;

namespace {

// The unit sequence of the drag steps: even numbers halve, odd ones take two fifths.
int32_t nextUnit(int32_t u) { return u % 2 == 0 ? u / 2 : u * 2 / 5; }

// Takes 64 bits so that callers can add to a raw value near the int32 limits without wrapping.
// Reversed limits collapse to lo.
int32_t clampRaw(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, std::max(lo, hi))); }

} // namespace

// The bar that is dragged. A drag runs in one of three ways: direct (the value follows the
// cursor's place), fine (shift held) or snapped to snapUnit. Direct is tested first and wins when
// both flags are set.
class SliderInputControl::SliderButton : public Window::WindowControlRenderTarget {
public:
    SliderButton(SliderInputControl& owner) : WindowControlRenderTarget(owner, 0, 0, 0, 0), owner(owner) {}

    void readModifiers()
    {
        shift = Platform::isKeyDown(VK::kShift);
        // With directMove on, shift turns direct off; with it off, the menu key turns direct on
        // while held.
        direct = owner.directMove ? !shift : Platform::isKeyDown(VK::kMenu);
    }
    void setFromPosition()
    {
        int sx = 0, sy = 0;
        Platform::cursorPosition(sx, sy);
        if (window)
            window->screenToClient(sx, sy);
        // With raw limits 0..100 and a bar 200 wide, a cursor 50 pixels in gives 25. Places
        // outside the bar give values past the limits, which changeRaw clamps.
        const int64_t span = static_cast<int64_t>(owner.rawMax) - owner.rawMin;
        owner.changeRaw(owner.rawMin + span * (sx - fullRect.x) / std::max(fullRect.width, 1));
    }
    void onLButtonDown(int32_t x, int32_t y) override
    {
        // The amount may have changed since the units were worked out.
        const int32_t mode = owner.moveMode, ratio = owner.moveRatio;
        owner.readMotion();
        if (owner.moveMode != mode || owner.moveRatio != ratio)
            owner.updateDragUnits();
        // Must precede the direct jump below, so that the owner hears of the beginning before the
        // first change.
        owner.beginInteraction();
        pressed = true;
        mouseService->pressedObject = this;
        mouseService->beginDrag(x, y, owner.hideMouse ? Platform::CursorShape::Hidden : Platform::CursorShape::ColorPick);
        start = owner.raw;
        readModifiers();
        if (direct)
            setFromPosition();
        draw();
    }
    void onMouseDrag(int32_t dx, int32_t) override
    {
        const bool wasShift = shift, wasDirect = direct;
        readModifiers();
        if (shift != wasShift || direct != wasDirect) {
            // A modifier changed: the drag starts again here, so the value does not jump.
            mouseService->dragOriginX += dx;
            start = owner.raw;
            dx = 0;
        }
        if (direct) {
            setFromPosition();
            return;
        }
        if (shift) {
            owner.changeRaw(static_cast<int64_t>(start) + static_cast<int64_t>(dx) * owner.fineUnit);
            return;
        }
        // The remainder is cut toward zero, so both directions behave alike: with a snapUnit of
        // 10, d = 37 gives 30 and -37 gives -30. The steps count from start, not from zero, so a
        // start of 3 goes to 33.
        const int64_t d = std::llround(static_cast<double>(dx) * owner.dragSpeed);
        owner.changeRaw(static_cast<int64_t>(start) + d - d % owner.snapUnit);
    }
    bool onDragKeyDown(uint32_t key) override
    {
        if (key != VK::kLeft && key != VK::kRight)
            return false;
        const int32_t before = owner.raw;
        owner.changeRaw(static_cast<int64_t>(owner.raw) + (key == VK::kLeft ? -1 : 1));
        // Moves the base of the drag by what really changed, which is 0 at a limit, so the next
        // mouse move keeps the key's step.
        start += owner.raw - before;
        return true;
    }
    void onLButtonUp(int32_t, int32_t) override
    {
        // In direct mode a plain click has already set the value, so only a double click opens the
        // field there.
        if ((!mouseService->dragStarted && !direct) || mouseService->doubleClick)
            owner.setEditing(true);
    }
    void onRelease() override
    {
        owner.endInteraction();
        draw();
    }
    void onMouseMove(int32_t, int32_t) override
    {
        owner.readMotion();
        if (!owner.directMove)
            mouseService->currentCursor = Platform::CursorShape::SliderHover;
    }
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }

    void draw() override
    {
        ControlScope scope(*this);
        if (scope.empty())
            return;
        const int32_t w = fullRect.width, h = fullRect.height;
        if (!owner.enabled) {
            fillRectangle(0, 0, w, h, brush(StyleBrushTable::kGrouping));
            return;
        }
        if (pressed || hovered) {
            fillRectangle(0, 0, w, h, brush(pressed ? StyleBrushTable::kButtonBodySelect : StyleBrushTable::kButtonBodyHover));
            // The marker is 4 pixels wide, hence w - 4: halfway through the range on a bar of 104
            // it covers 50 to 54. The check on the limits also keeps the division from zero.
            if (owner.showPositionCursor && owner.rawMin < owner.rawMax && w >= 9) {
                const int32_t x = static_cast<int32_t>(std::lround(static_cast<double>(owner.raw - owner.rawMin) * (w - 4) /
                    (static_cast<double>(owner.rawMax) - owner.rawMin)));
                fillRectangle(x, 0, x + 4, h, brush(StyleBrushTable::kSliderCursor));
            }
        } else {
            fillRectangle(0, 0, w, h, brush(StyleBrushTable::kButtonBody));
            if (w > 8) {
                const Platform::Brush& border = brush(StyleBrushTable::kBorder);
                if (owner.leftMark) {
                    fillRectangle(0, 0, 2, h, border);
                    fillRectangle(3, 0, 4, h, border);
                }
                if (owner.rightMark) {
                    fillRectangle(w - 4, 0, w - 3, h, border);
                    fillRectangle(w - 2, 0, w, h, border);
                }
            }
        }
        // formatValue returns an empty string for zero when zeroText is set, so the bar has to
        // show zeroText itself.
        const std::u16string& shown = owner.raw == 0 && !owner.zeroText.empty() ? owner.zeroText : owner.valueText;
        MeasuredText t(*owner.format, shown);
        t.draw(*this, (w - t.width) / 2, (h - t.height) / 2, brush(StyleBrushTable::kText));
    }

    SliderInputControl& owner;
    int32_t start = 0;
    bool shift = false, direct = false;
};

class SliderInputControl::SliderEdit : public InlineEdit {
public:
    SliderEdit(SliderInputControl& owner) : InlineEdit(owner, [&owner](bool on) { owner.setEditing(on); }), owner(owner)
    {
        // "-" last: between "+" and "." it would make a range that lets a comma in.
        inputFilter = QRegularExpression("[0-9+.-]");
        // A numeric field takes no composed text.
        inputMethodEnabled = false;
        // The keypad's decimal key types a point whatever the layout sends with it (a comma
        // on many); the character that follows the key is then dropped.
        keyFilter = [this, leave = std::move(keyFilter)](EditControl& e, uint32_t key) {
            // The filter installed earlier is asked first, and a key it handles goes no further.
            if (leave && leave(e, key))
                return true;
            if (key != VK::kDecimal)
                return false;
            onChar(u'.');
            return true;
        };
        format = owner.format;
        // The constructor's parameter hides the member and is not captured, hence this->owner.
        onChange = [this](EditControl&) { this->owner.applyText(text, 0); };
    }
    // One unit per notch of 120: a high-resolution wheel's small deltas are summed first.
    void onMouseWheel(int32_t, int32_t, int16_t delta) override
    {
        // Turning back drops the unfinished notch, so a reversal does not first have to use up the
        // old remainder.
        if ((wheelRest < 0) != (delta < 0))
            wheelRest = 0;
        wheelRest += delta;
        // Three deltas of 40 make one notch on the third; a single 150 makes one and leaves 30.
        const int32_t notches = wheelRest / kNotch;
        if (notches == 0)
            return;
        wheelRest -= notches * kNotch;
        // Starts from the text as typed, and a positive notch lowers the value. applyText does not
        // touch the field, so the new text is set afterwards.
        owner.applyText(text, -notches);
        setText(owner.valueText);
        draw();
    }

    static constexpr int32_t kNotch = 120;
    SliderInputControl& owner;
    int32_t wheelRest = 0;
};

SliderInputControl::SliderInputControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t height)
    : WindowControlRenderTarget(parent, x, y, 0, height), format(&styleFont(Resource::ResourceService::kFontEditControl))
{
    // The width of a long sample number; resize shows the buttons only if this much is left
    // between them, unless they are forced.
    valueFieldWidth = static_cast<int32_t>(Resource::TextLayout::getSize(*format, u"-999999.000"));
    minus = std::make_unique<RepeatClickButtonControl>(*this, 0, 0, 0, 0);
    plus = std::make_unique<RepeatClickButtonControl>(*this, 0, 0, 0, 0);
    barPart = std::make_unique<SliderButton>(*this);
    fieldPart = std::make_unique<SliderEdit>(*this);
    minus->glyph = &IconShapes::kMinus;
    plus->glyph = &IconShapes::kPlus;
    for (RepeatClickButtonControl* b : {minus.get(), plus.get()}) {
        // The bracket spans press to release, so the steps repeated while a button is held belong
        // to one interaction.
        b->onPress = [this](ButtonControl&) { beginInteraction(); };
        b->onReleased = [this](ButtonControl&) { endInteraction(); };
    }
    minus->action = [this](ButtonControl&) { changeRaw(static_cast<int64_t>(raw) - 1); };
    plus->action = [this](ButtonControl&) { changeRaw(static_cast<int64_t>(raw) + 1); };
    // Needs all four parts, so it comes after they are made.
    resize();
}

SliderInputControl::~SliderInputControl() = default;

Window::WindowControlRenderTarget& SliderInputControl::bar() { return *barPart; }
EditControl& SliderInputControl::field() { return *fieldPart; }

void SliderInputControl::beginInteraction() { bracketInteraction(active, true, onBegin, *this); }

void SliderInputControl::endInteraction() { bracketInteraction(active, false, onEnd, *this); }

// Converts limits given as values into raw units; step is a divisor and must not be zero. A step
// of 0.01 with limits -1 and 1 gives raw limits -100 and 100, a scale of 100 and 2 decimals.
void SliderInputControl::setRange(double def, double minimum, double maximum, double step)
{
    rawDefault = static_cast<int32_t>(std::lround(def / step));
    rawMin = static_cast<int32_t>(std::lround(minimum / step));
    rawMax = static_cast<int32_t>(std::lround(maximum / step));
    scale = std::max(1, static_cast<int32_t>(std::lround(1.0 / step)));
    decimals = static_cast<int32_t>(std::log10(static_cast<double>(scale)));
    setValue(def);
    // A new step may change the decimals shown while the value stays: the text follows it.
    valueText = formatValue();
    fieldPart->setText(valueText);
    updateDragUnits();
}

void SliderInputControl::setValue(double value)
{
    // Clamped before the cast because converting a double outside the integer's range is
    // undefined. At a scale of 100, 1.237 becomes 124.
    const double scaled = std::clamp(std::round(scale * value), -2147483648.0, 2147483647.0);
    const int32_t r = clampRaw(static_cast<int64_t>(scaled), rawMin, rawMax);
    if (r == raw)
        return;
    raw = r;
    valueText = formatValue();
    fieldPart->setText(valueText);
}

double SliderInputControl::getValue() const { return static_cast<double>(raw) / scale; }

// Builds the text from the integer's digits, so no floating-point rounding shows. With 2 decimals,
// raw -5 goes from "5" to "005", "0.05" and then "-0.05".
std::u16string SliderInputControl::formatValue() const
{
    if (raw == 0 && !zeroText.empty())
        return {};
    std::string digits = std::to_string(std::llabs(static_cast<long long>(raw)));
    if (static_cast<int32_t>(digits.size()) < decimals + 1)
        digits.insert(0, static_cast<size_t>(decimals + 1) - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    if (raw < 0)
        digits.insert(0, "-");
    return std::u16string(digits.begin(), digits.end());
}

// Does not open an interaction itself: the bar and the buttons do so on press. At a limit nothing
// changes and the owner is not called.
bool SliderInputControl::changeRaw(int64_t value)
{
    const int32_t r = clampRaw(value, rawMin, rawMax);
    if (r == raw)
        return false;
    raw = r;
    showChange();
    return true;
}

void SliderInputControl::showChange()
{
    valueText = formatValue();
    fieldPart->setText(valueText);
    fieldPart->draw();
    barPart->draw();
    // The field and the bar are up to date before the owner is told. Calling a copy keeps the
    // function alive if the handler replaces onValueChanged.
    if (Function f = onValueChanged)
        f(*this);
}

// Reads the text as a number and adds extraUnits in raw units: "1.25" at a scale of 100 with 1
// extra gives 126. If no number can be read, extraUnits is ignored.
void SliderInputControl::applyText(const std::u16string& text, int32_t extraUnits)
{
    // Not closed in this method: setEditing ends the interaction, so edits made while the field is
    // open can count as one.
    beginInteraction();
    const std::string utf8 = System::WideToUtf8(text);
    const char* begin = utf8.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so "1.2.3" counts as 1.2, while a lone
    // "-" reads nothing and lands here.
    if (end == begin || errno == ERANGE) {
        // Only an empty field means "the default"; other text waits for more typing.
        if (text.empty() && clampRaw(rawDefault, rawMin, rawMax) != raw) {
            raw = clampRaw(rawDefault, rawMin, rawMax);
            valueText = formatValue();
            if (Function f = onValueChanged)
                f(*this);
        }
        return;
    }
    const double scaled = std::round(std::clamp(scale * value, -2147483648.0, 2147483647.0));
    const int32_t r = clampRaw(static_cast<int64_t>(scaled) + extraUnits, rawMin, rawMax);
    if (r == raw)
        return;
    raw = r;
    valueText = formatValue();
    if (Function f = onValueChanged)
        f(*this);
}

void SliderInputControl::setEditing(bool on)
{
    // Closes what a drag or earlier typing left open before the two parts change places.
    endInteraction();
    if (on) {
        barPart->visible = false;
        fieldPart->visible = true;
        fieldPart->setText(valueText);
        // With everything selected, the first typed character replaces the old value.
        fieldPart->selectAll();
        fieldPart->EditControl::setFocus(true);
        fieldPart->acceptsWheelEvents = true;
    } else {
        barPart->visible = true;
        fieldPart->visible = false;
        fieldPart->acceptsWheelEvents = false;
        // Focus is dropped only if the field still has it; otherwise another control that has just
        // taken it would lose it.
        if (fieldPart->focused && mouseService && mouseService->focus == fieldPart.get())
            mouseService->killFocus(nullptr);
    }
    barPart->draw();
    fieldPart->draw();
}

std::function<SliderInputControl::Motion()>& SliderInputControl::motionSource()
{
    // Created on the first call, so it can be bound from other start-up code whatever the order of
    // initialization.
    static std::function<Motion()> source;
    return source;
}

void SliderInputControl::readMotion()
{
    if (const auto& source = motionSource()) {
        const Motion m = source();
        moveMode = m.moveMode;
        moveRatio = m.moveRatio;
        directMove = m.directMove;
    }
}

// Works out dragSpeed in raw units per pixel. Mode 0 moves the value by 1 per pixel, mode 1
// spreads the range over the screen width, and other modes over the bar's visible width, each
// scaled by moveRatio percent.
void SliderInputControl::updateDragUnits()
{
    readMotion();
    double range = static_cast<double>(rawMax) - rawMin, divisor = 1.0;
    if (moveMode == 0) {
        range = scale;
    } else if (moveMode == 1) {
        const auto* settings = Setting::SettingService::get();
        divisor = settings ? settings->system().screenWidth : 1920;
    } else {
        divisor = std::max(barPart ? barPart->visibleRect.width : 1, 1);
    }
    // Before the ratio, speed is capped at a value change of 10 per pixel; the floor of 0.05 keeps
    // tiny ranges movable. A range of 10000 over 1920 pixels at 100 percent gives about 5.2.
    dragSpeed = static_cast<float>(std::max(std::min(scale * 10.0, range / divisor) * moveRatio / 100.0, 0.05));
    dragUnits(scale, dragSpeed, snapUnit, fineUnit);
}

// Picks the first unit, going down from scale, that is no larger than the speed (snap) or a tenth
// of it (fine). At a scale of 100 and a speed of 5.2, snap goes 100, 50, 25, 10, 5 and fine ends
// at 1.
void SliderInputControl::dragUnits(int32_t scale, float speed, int32_t& snap, int32_t& fine)
{
    snap = scale;
    // The stop at 1 matters: nextUnit(1) is 0, and a snapUnit of 0 would make the drag's remainder
    // divide by zero.
    while (static_cast<float>(snap) > speed && snap > 1)
        snap = nextUnit(snap);
    fine = scale;
    while (10.0f * static_cast<float>(fine) > speed && fine > 1)
        fine = nextUnit(fine);
}

void SliderInputControl::resize()
{
    // A resize that comes before the parts exist has nothing to lay out.
    if (!barPart)
        return;
    const int32_t b = fullRect.height / 2;
    // hideButtons wins over forceButtons. Each button is half the control's height wide.
    const bool buttons = !hideButtons && (forceButtons || fullRect.width >= valueFieldWidth + 2 * b);
    minus->visible = plus->visible = buttons;
    if (buttons) {
        minus->setAnchors(0, 0, b, 0);
        plus->setAnchors(-b, 0, b, 0);
        barPart->setAnchors(b, 0, -b, 0);
        fieldPart->setAnchors(b, 0, -b, 0);
    } else {
        barPart->setAnchors(0, 0, 0, 0);
        fieldPart->setAnchors(0, 0, 0, 0);
    }
    for (Window::WindowControl* c : {static_cast<Window::WindowControl*>(minus.get()),
             static_cast<Window::WindowControl*>(plus.get()), static_cast<Window::WindowControl*>(barPart.get()),
             static_cast<Window::WindowControl*>(fieldPart.get())}) {
        c->updateLayout();
        c->resize();
    }
    // Comes after the layout because the speed may depend on the bar's new visible width.
    updateDragUnits();
}

void SliderInputControl::draw()
{
    if (!isDrawable(*this))
        return;
    if (minus->visible)
        minus->draw();
    if (plus->visible)
        plus->draw();
    // setEditing leaves just one of these two visible, yet both are called here, as they are
    // there.
    barPart->draw();
    fieldPart->draw();
}

} // namespace Control
