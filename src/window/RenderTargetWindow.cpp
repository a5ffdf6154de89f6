/*
 * Points a window's drawing at the back buffer of its TopWindow, again whenever resizeTarget runs,
 * and drops the image, the window pointer and the brushes on release.
 */
#include "window/RenderTargetWindow.h"

#include "platform/ui/TopWindow.h"

namespace Media {

RenderTargetWindow::~RenderTargetWindow() = default;

void RenderTargetWindow::createRenderTarget(Platform::TopWindow* window)
{
    topWindow = window;
    resizeTarget();
}

void RenderTargetWindow::resizeTarget()
{
    if (!topWindow)
        return;
    Platform::TopWindow* w = topWindow;
    setWindowImage(&w->backBuffer(), [w] { w->present(); });
}

void RenderTargetWindow::releaseRenderTarget()
{
    setWindowImage(nullptr);
    topWindow = nullptr;
    brushTable.release();
}

} // namespace Media
