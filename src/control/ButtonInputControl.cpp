/*
 * Shows a text value through two children that share the control: a button face and an edit field,
 * of which setEditing shows one and hides the other. Typed text travels from the field's onChange
 * into setText, which narrows it by the pattern, stores it in value and calls onValueChanged. The
 * change handler calls begin and setEditing calls end, both working on the same active flag, so
 * that a run of typing is bracketed as one interaction.
 */
#include "control/ButtonInputControl.h"

#include "control/ControlDraw.h"
#include "control/InlineEdit.h"
#include "platform/ui/InputMessage.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;
namespace VK = Platform::VirtualKey;

// The face shown while not editing. It reads the value, placeholder and enabled flag from the
// owner at each draw, so a changed value needs no more than a redraw.
class ButtonInputControl::Button : public Window::WindowControlRenderTarget {
public:
    explicit Button(ButtonInputControl& owner) : WindowControlRenderTarget(owner, 0, 0, 0, 0), owner(owner) {}
    void onLButtonDown(int32_t, int32_t) override { owner.setEditing(true); }
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }
    void onRelease() override { draw(); }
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
        fillRectangle(0, 0, w, h,
            brush(pressed ? StyleBrushTable::kBorderFocus : hovered ? StyleBrushTable::kButtonBodyHover : StyleBrushTable::kButtonBody));
        MeasuredText t(*owner.format, owner.value.empty() ? owner.placeholder : owner.value);
        t.draw(*this, (w - t.width) / 2, (h - t.height) / 2, brush(StyleBrushTable::kText));
    }
    ButtonInputControl& owner;
};

// The field shown while editing. The callback handed to InlineEdit passes its on or off to the
// owner's setEditing, which swaps the two children.
class ButtonInputControl::Edit : public InlineEdit {
public:
    explicit Edit(ButtonInputControl& owner) : InlineEdit(owner, [&owner](bool on) { owner.setEditing(on); }), owner(owner)
    {
        format = owner.format;
        onChange = [this](EditControl&) {
            this->owner.begin();
            // An emptied field gives the owner the default text, but the field itself stays empty
            // so that typing can go on.
            if (text.empty() && !this->owner.defaultText.empty()) {
                this->owner.setText(this->owner.defaultText, false, true);
                return;
            }
            // Half-typed text that does not match leaves the last value standing; setText would
            // replace it with the default.
            if (this->owner.valuePattern &&
                !this->owner.valuePattern->match(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))).hasMatch())
                return;
            this->owner.setText(text, false, true);
        };
    }
    ButtonInputControl& owner;
};

ButtonInputControl::ButtonInputControl(Window::ControlContainer& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0), format(&styleFont(Resource::ResourceService::kFontEditControl))
{
    button = std::make_unique<Button>(*this);
    edit = std::make_unique<Edit>(*this);
}

ButtonInputControl::~ButtonInputControl() = default;

Window::WindowControlRenderTarget& ButtonInputControl::display() { return *button; }
EditControl& ButtonInputControl::field() { return *edit; }

void ButtonInputControl::begin() { bracketInteraction(active, true, onBegin, *this); }

void ButtonInputControl::end() { bracketInteraction(active, false, onEnd, *this); }

bool ButtonInputControl::setText(const std::u16string& text, bool toField, bool notify)
{
    // A match stores the first group, so a pattern without groups stores an empty value. With the
    // pattern ([0-9]+)% the text "50%" is stored as "50".
    if (valuePattern) {
        const QRegularExpressionMatch m = valuePattern->match(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        if (m.hasMatch()) {
            const QString group = valuePattern->captureCount() > 0 ? m.captured(1) : QString();
            value.assign(reinterpret_cast<const char16_t*>(group.utf16()), static_cast<size_t>(group.size()));
        } else {
            value = defaultText;
        }
    } else {
        value = text;
    }
    // Typing passes false here, because writing the narrowed value back would replace what is
    // still being typed.
    if (toField)
        edit->setText(value);
    if (notify)
        if (Function f = onValueChanged)
            f(*this);
    return true;
}

void ButtonInputControl::setEditing(bool on)
{
    // Called for opening as well as closing, so an interaction left open ends before the next one
    // starts.
    end();
    if (on) {
        button->visible = false;
        edit->visible = true;
        edit->setText(value);
        edit->selectAll();
        // Text fields take composed input.
        edit->inputMethodEnabled = true;
        // The qualified call runs the EditControl version directly, past an override in a class
        // between.
        edit->EditControl::setFocus(true);
    } else {
        button->visible = true;
        edit->visible = false;
        // The focus is dropped only while this field still holds it; focus already handed to
        // another control stays there.
        if (edit->focused && mouseService && mouseService->focus == edit.get())
            mouseService->killFocus(nullptr);
    }
    button->draw();
    edit->draw();
}

void ButtonInputControl::resize()
{
    // The hidden child is laid out too, so switching between the two needs no layout pass.
    for (Window::WindowControl* c : {static_cast<Window::WindowControl*>(button.get()), static_cast<Window::WindowControl*>(edit.get())}) {
        c->updateLayout();
        c->resize();
    }
}

void ButtonInputControl::draw()
{
    button->draw();
    edit->draw();
}

} // namespace Control
