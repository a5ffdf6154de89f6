#pragma once
// Controls inside a pane: a rectangle anchored to the parent's layout rectangle and clipped
// to the parent's visible rectangle. The container of a pane (or of a tab strip) holds its
// controls in construction order and lays them out again when the pane moves.
#include <cstdint>
#include <vector>

#include "media/RenderTarget.h"
#include "window/WindowMouse.h"

namespace Media {
class RenderTargetWindow;
}

namespace Window {

class WindowClient;
class WindowControl;

class ControlContainer {
public:
    // owner: the client; ownerRect: the rectangle the controls are laid out in.
    ControlContainer(WindowClient* owner, Rect* ownerRect, int32_t depth = 200);
    ~ControlContainer();
    ControlContainer(const ControlContainer&) = delete;
    ControlContainer& operator=(const ControlContainer&) = delete;

    void updateLayout();
    // The window the controls are shown in and its drawing state.
    Platform::TopWindow* window() const;
    Media::RenderTargetWindow* renderTarget() const;

    WindowClient* owner;
    int32_t scrollX = 0, scrollY = 0;
    int32_t depth;
    Rect* clipRect;
    Rect* ownerRect;
    // The control whose parts the controls of this container are (none for a pane's own):
    // they show only while it does.
    const WindowControl* holder = nullptr;
    Rect layoutRect;
    std::vector<WindowControl*> children;
};

class WindowControl : public WindowMouse {
public:
    WindowControl(ControlContainer& container, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    WindowControl(WindowControl& parent, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    ~WindowControl() override;

    virtual void draw() = 0;
    virtual void resize() {}
    virtual void updateLayout();
    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void setAnchors(int32_t x, int32_t y, int32_t w, int32_t h);
    // Asks again for leave and hover after something else took the mouse.
    void trackMouseLeave();
    // A control shows only while the control it is part of shows: a hidden control's parts
    // are neither drawn nor hit, though each keeps its own flag.
    bool isShowing() const override;

    ControlContainer& container;
    Rect visibleRect;
    Rect fullRect;
    int32_t anchorX, anchorY, anchorW, anchorH;
    const Rect* clip;
    const Rect* layout;
    const WindowControl* parentControl;
};

// A control that draws into its window's back buffer with the window's style brushes.
class WindowControlRenderTarget : public WindowControl, public Media::RenderTarget {
public:
    WindowControlRenderTarget(ControlContainer& container, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    WindowControlRenderTarget(WindowControl& parent, int32_t ax, int32_t ay, int32_t aw, int32_t ah);
    const Platform::Brush& brush(size_t index);
    // A pictogram of the window's icon table.
    const Platform::Canvas& icon(size_t index);

private:
    Media::RenderTargetWindow* windowTarget;
};

} // namespace Window
