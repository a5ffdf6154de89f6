#pragma once
// Inside the platform layer: the Qt cursor of each shape the program asks for.
#include <QCursor>

#include "platform/ui/TopWindow.h"

namespace Platform {

QCursor cursorOf(CursorShape shape);

} // namespace Platform
