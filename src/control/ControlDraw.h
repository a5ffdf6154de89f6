#pragma once
// Shared pieces of the widget set: the style fonts (from the resource service, or read from
// the style file directly when the service is not running), the drawing scope of a
// control (clipped to what shows of it, origin at its top-left corner) and laid-out text.
#include <cstdint>
#include <string>

#include "resource/ResourceService.h"
#include "resource/TextFormat.h"
#include "resource/TextLayout.h"
#include "window/WindowControl.h"

namespace Control {

const Resource::TextFormat& styleFont(Resource::ResourceService::FontIndex index);

// One drawing pass of a control; nothing is drawn when empty() (hidden or nothing shows).
class ControlScope {
public:
    explicit ControlScope(Window::WindowControlRenderTarget& control);
    bool empty() const { return !scope; }

private:
    struct Opened {
        Opened(Window::WindowControlRenderTarget& c);
        Media::RenderTarget::DrawScope scope;
    };
    std::unique_ptr<Opened> scope;
};

bool isDrawable(const Window::WindowControl& control);

// Tells the painted-text log (a test tool, silent unless a screen test asks for it) that a
// text shows at (x, y) of the target's drawing origin, width x height of it visible; for
// texts a control draws from a picture of its own rather than through MeasuredText.
void recordPaintedText(const Media::RenderTarget& target, int32_t x, int32_t y, int32_t width, int32_t height,
    const std::u16string& text);

// A text laid out in a format with its size rounded up.
struct MeasuredText {
    MeasuredText(const Resource::TextFormat& format, std::u16string_view text);
    Resource::TextLayout layout;
    std::u16string text;
    int32_t width = 0, height = 0;
    // Draws at (x, y) of the control's drawing origin.
    void draw(Media::RenderTarget& target, int32_t x, int32_t y, const Platform::Brush& brush) const;
};

} // namespace Control
