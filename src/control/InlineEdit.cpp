/*
 * Ties an edit field's focus to its owner's editing state through one callback, which is told when
 * editing should start and when it has ended.
 */
#include "control/InlineEdit.h"

#include "platform/ui/InputMessage.h"
#include "window/WindowMouseService.h"

namespace Control {

InlineEdit::InlineEdit(Window::WindowControlRenderTarget& o, std::function<void(bool)> setEditing)
    : EditControl(o, 0, 0, 0, 0), owner(o), editing(std::move(setEditing))
{
    visible = false;
    centreX = centreY = true;
    keyFilter = [this](EditControl&, uint32_t key) {
        if (key != Platform::VirtualKey::kReturn && key != Platform::VirtualKey::kEscape)
            return false;
        // Either key is swallowed, even when the field has no focus to give up.
        if (focused)
            setFocus(false);
        return true;
    };
}

void InlineEdit::onKillFocus(Window::WindowMouse* next)
{
    EditControl::onKillFocus(next);
    editing(false);
    if (mouseService)
        mouseService->currentCursor = mouseService->defaultCursor;
}

void InlineEdit::setFocus(bool on)
{
    // A hidden field only asks the callback to start editing; the base class takes the focus once
    // the field is visible.
    if (on && !visible)
        editing(true);
    else
        EditControl::setFocus(on);
}

} // namespace Control
