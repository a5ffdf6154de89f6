/*
 * Ties a scroll bar and an editor together in both directions: moving the bar sets the editor's
 * scrollY and redraws it, and the editor's onScroll callback makes the bar take its range again.
 */
#include "control/EditScrollBarControl.h"

#include <algorithm>
#include <cmath>

namespace Control {

EditScrollBarControl::EditScrollBarControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w,
    int32_t h, EditControl& e)
    : ScrollBarControl(parent, x, y, w, h), editor(e)
{
    editor.scrollTarget = this;
    editor.onScroll = [this](EditControl&) { updateRange(); };
    onPosition = [this](ScrollBarControl&, int32_t requested, int32_t) {
        editor.scrollY = requested;
        editor.draw();
        updateRange();
    };
    updateRange();
}

void EditScrollBarControl::updateRange()
{
    const int32_t vh = editor.visibleRect.height;
    const int32_t lh = static_cast<int32_t>(std::ceil(editor.format->getHeight()));
    // Room of one line, at most a quarter of the view, follows the text.
    const int32_t h = vh > 8 ? editor.textHeight + std::min(vh / 4, lh) : 0;
    totalMin = std::min(0, h);
    totalMax = std::max(0, h);
    setRange(first, last);
    setRange(editor.scrollY, vh > 8 ? editor.scrollY + vh - 8 : editor.scrollY);
    draw();
}

} // namespace Control
