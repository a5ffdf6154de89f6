/*
 * Ties an input object's registration with the mouse dispatcher to its lifetime.
 */
#include "window/WindowMouse.h"

#include "window/WindowMouseService.h"

namespace Window {

WindowMouse::WindowMouse(Platform::TopWindow* window, Rect* rect, int32_t depth)
    : mouseService(WindowMouseService::get()), rect(rect), depth(depth), window(window)
{
    if (mouseService)
        mouseService->addMouse(this);
}

WindowMouse::~WindowMouse()
{
    // The dispatcher may have gone first, so the stored pointer is used only while it is still the
    // current one.
    if (mouseService && WindowMouseService::get() == mouseService)
        mouseService->removeMouse(this);
}

void WindowMouse::onImeString(const std::u16string& text)
{
    for (char16_t c : text)
        onChar(c);
}

} // namespace Window
