#pragma once
// A scroll bar bound to a text editor: its range is the editor's text height, its position
// the editor's vertical scroll.
#include "control/EditControl.h"
#include "control/ScrollBarControl.h"

namespace Control {

class EditScrollBarControl : public ScrollBarControl {
public:
    // Binds itself to the editor's scroll function and wheel.
    EditScrollBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h, EditControl& editor);
    void updateRange();

private:
    EditControl& editor;
};

} // namespace Control
