#pragma once
// The field of a value control that edits in place: Enter or Escape give up the focus,
// losing the focus ends the editing, and taking the focus from the pane's focus group
// starts it. Also the begin/end bracket around one user interaction of a value control.
#include <functional>

#include "control/EditControl.h"

namespace Control {

class InlineEdit : public EditControl {
public:
    InlineEdit(Window::WindowControlRenderTarget& owner, std::function<void(bool on)> setEditing);

    void onKillFocus(Window::WindowMouse* next) override;
    void setFocus(bool on) override;
    bool isFocusable() override { return owner.visible && owner.enabled; }

private:
    Window::WindowControlRenderTarget& owner;
    std::function<void(bool)> editing;
};

// Calls the begin or end function once per change of the active flag.
template <class C>
void bracketInteraction(bool& active, bool on, const std::function<void(C&)>& function, C& control)
{
    if (active == on)
        return;
    active = on;
    if (std::function<void(C&)> f = function)
        f(control);
}

} // namespace Control
