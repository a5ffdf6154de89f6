/*
 * Remembers whether windows were really disabled, so a guard made without a main window enables
 * nothing, and looks the service up again at the end.
 */
#include "dialog/ModalGuard.h"

#include "window/ToolTips.h"

namespace Dialog {

ModalGuard::ModalGuard()
{
    Window::ToolTips::hide();
    auto* window = Window::WindowService::get();
    if (window && window->mainWindowHandle()) {
        record = window->disableWindows();
        guarding = true;
    }
}

ModalGuard::~ModalGuard()
{
    if (!guarding)
        return;
    if (auto* window = Window::WindowService::get())
        window->enableWindows(record);
}

} // namespace Dialog
