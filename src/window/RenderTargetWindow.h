#pragma once
// The drawing state of one top-level window: its back buffer as the draw target of the
// window and of every control it shows, and the window's own style brushes.
#include "media/RenderTarget.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"

namespace Platform {
class TopWindow;
}

namespace Media {

class RenderTargetWindow : public RenderTarget {
public:
    RenderTargetWindow() = default;
    ~RenderTargetWindow() override;

    // Draws into the window's back buffer from now on; each outermost pass puts it on
    // the screen.
    void createRenderTarget(Platform::TopWindow* window);
    // The window's client area changed size (its back buffer was made again).
    void resizeTarget();
    void releaseRenderTarget();

    Platform::TopWindow* targetWindow() const { return topWindow; }
    Window::StyleBrushTable& brushes() { return brushTable; }
    Window::StyleIconTable& icons() { return iconTable; }

private:
    Platform::TopWindow* topWindow = nullptr;
    Window::StyleBrushTable brushTable;
    Window::StyleIconTable iconTable;
};

} // namespace Media
