#pragma once
// A text value shown as a button; a click opens an inline editor, and an optional pattern
// takes the value out of what is typed (its first group).
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/EditControl.h"

namespace Control {

class ButtonInputControl : public Window::WindowControlRenderTarget {
public:
    using Function = std::function<void(ButtonInputControl&)>;

    ButtonInputControl(Window::ControlContainer& parent, int32_t x, int32_t width);
    ~ButtonInputControl() override;

    bool setText(const std::u16string& text, bool toField, bool notify);
    void setEditing(bool on);
    void draw() override;
    void resize() override;

    std::u16string value, defaultText, placeholder;
    std::optional<QRegularExpression> valuePattern;
    bool active = false;
    const Resource::TextFormat* format;
    Function onValueChanged, onBegin, onEnd;

    Window::WindowControlRenderTarget& display();
    EditControl& field();

private:
    class Button;
    class Edit;
    void begin();
    void end();

    std::unique_ptr<Button> button;
    std::unique_ptr<Edit> edit;
};

} // namespace Control
