#pragma once
// Tells the user outside the program's windows that a file export has finished. A second
// message replaces the first; each goes away 5 seconds after it was shown.
#include "platform/ui/DesktopNotification.h"

namespace Window::NotifyBalloon {

Platform::NotificationRoute showOutputFinished();
void remove();
bool isShown();

} // namespace Window::NotifyBalloon
