#pragma once
// While a dialog, box or file dialog is open: the tooltip is hidden, playback stops and the
// main window and the floating panes are disabled; they are enabled again (and the main
// window brought to the front) when the guard ends, also when the dialog threw.
#include "window/WindowService.h"

namespace Dialog {

class ModalGuard {
public:
    ModalGuard();
    ~ModalGuard();
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;

private:
    Window::WindowService::DisabledWindows record;
    bool guarding = false;
};

} // namespace Dialog
