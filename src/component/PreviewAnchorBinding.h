#pragma once
// Joins the preview pane to its handles: the render's list goes through the pane's hand-over
// into an anchor control, which projects it onto the picture, paints it over the frame and
// turns the mouse on the picture into edits of the objects. The XY grid joins the render's
// list on the render thread. Bound at start-up for the program's lifetime; the pane may be
// rebuilt meanwhile, so the control follows whichever picture control calls.
#include <memory>

#include "anchor/AnchorControl.h"
#include "anchor/EditAnchorHost.h"

namespace Component {

class PreviewVideoControl;

class PreviewAnchorBinding {
public:
    PreviewAnchorBinding();
    ~PreviewAnchorBinding();
    PreviewAnchorBinding(const PreviewAnchorBinding&) = delete;
    PreviewAnchorBinding& operator=(const PreviewAnchorBinding&) = delete;

    // The binding of the running program, or none.
    static PreviewAnchorBinding* get();

    Anchor::AnchorControl& control() { return *anchors; }

private:
    bool mouse(PreviewVideoControl& picture, int32_t kind, int32_t x, int32_t y);
    std::shared_ptr<Edit::Object> objectAt(PreviewVideoControl& picture, int32_t x, int32_t y);
    void follow(PreviewVideoControl& picture);
    void paint(PreviewVideoControl& picture);

    PreviewVideoControl* current = nullptr;
    Anchor::EditAnchorHost host;
    std::unique_ptr<Anchor::AnchorControl> anchors;
};

} // namespace Component
