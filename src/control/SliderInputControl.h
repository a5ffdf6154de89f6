#pragma once
// The numeric value control of the object settings: a bar dragged sideways to change the
// value, minus and plus buttons that repeat while held, and a text field for typing the
// value (opened by a click without a drag). Values are fixed-point integers in units of
// the step; every user interaction is bracketed by begin and end so the owner can make
// one undo step of it.
#include <functional>
#include <memory>
#include <string>

#include "control/ButtonControl.h"
#include "control/EditControl.h"
#include "resource/TextFormat.h"

namespace Control {

class SliderInputControl : public Window::WindowControlRenderTarget {
public:
    using Function = std::function<void(SliderInputControl&)>;

    // How a drag moves a slider and whether a click moves it to the clicked place: the
    // user's options, the same for every slider of the program.
    struct Motion {
        int32_t moveMode = 1, moveRatio = 100;
        bool directMove = false;
    };
    // Where every slider reads its motion, as it is at the time; bound at start-up. Unbound,
    // a slider keeps the motion it was given.
    static std::function<Motion()>& motionSource();

    SliderInputControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t height);
    ~SliderInputControl() override;

    void setRange(double defaultValue, double minimum, double maximum, double step);
    void setValue(double value);
    double getValue() const;
    std::u16string formatValue() const;
    void applyText(const std::u16string& text, int32_t extraUnits);
    void setEditing(bool on);
    // Changes the raw value as the user did (clamped); true when it changed.
    bool changeRaw(int64_t raw);
    void updateDragUnits();
    // The snap and fine units of a drag at a speed (raw units per pixel).
    static void dragUnits(int32_t scale, float speed, int32_t& snap, int32_t& fine);

    void draw() override;
    void resize() override;

    int32_t raw = 2147483647, rawDefault = 0, rawMin = 0, rawMax = 0;
    int32_t scale = 1, decimals = 0;
    float dragSpeed = 1.0f;
    int32_t snapUnit = 1, fineUnit = 1;
    bool hideMouse = false, hideButtons = false, forceButtons = false, leftMark = false, rightMark = false;
    bool showPositionCursor = false, active = false;
    std::u16string valueText, zeroText;
    // The object settings pane's "SliderMoveMode", "SliderMoveRatio" and "SliderDirectMove".
    int32_t moveMode = 1, moveRatio = 100;
    bool directMove = false;
    const Resource::TextFormat* format;
    int32_t valueFieldWidth = 0;

    Function onValueChanged, onBegin, onEnd;

    RepeatClickButtonControl& minusButton() { return *minus; }
    RepeatClickButtonControl& plusButton() { return *plus; }
    Window::WindowControlRenderTarget& bar();
    EditControl& field();

    void beginInteraction();
    void endInteraction();

private:
    class SliderButton;
    class SliderEdit;
    void showChange();
    void readMotion();

    std::unique_ptr<RepeatClickButtonControl> minus, plus;
    std::unique_ptr<SliderButton> barPart;
    std::unique_ptr<SliderEdit> fieldPart;
};

} // namespace Control
