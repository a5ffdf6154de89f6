/*
 * The drawing steps that controls share: finding a font, opening a clipped scope, and measuring
 * and painting text. A control's draw opens a ControlScope first, which sets the origin that
 * MeasuredText later adds to its coordinates. Painted text is also reported to the log in screen
 * coordinates when logging is on.
 */
#include "control/ControlDraw.h"

#include <array>
#include <cmath>
#include <memory>

#include "platform/ui/PaintedTexts.h"
#include "platform/ui/TopWindow.h"

namespace Control {
namespace {

// One style key for each font index, in the order of the enum. A new index needs its key at the
// same place, since an entry left out would be a null pointer.
constexpr std::array<const char*, Resource::ResourceService::kFontCount> kFontKeys = {
    "Control", "Control", "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer",
    "TextEdit", "Log"};

} // namespace

const Resource::TextFormat& styleFont(Resource::ResourceService::FontIndex index)
{
    if (auto* resources = Resource::ResourceService::get())
        return resources->font(index);
    // Without the resource service (a tool or test that runs only the window layer) the
    // fonts come from the same style keys, made once.
    static std::array<std::unique_ptr<Resource::TextFormat>, Resource::ResourceService::kFontCount> own;
    // A format is made on first use and then stays in place, so references and pointers that
    // controls keep to it remain valid.
    auto& f = own.at(index);
    if (!f)
        f = std::make_unique<Resource::TextFormat>(Resource::TextFormat::fromStyle(kFontKeys[index]));
    return *f;
}

bool isDrawable(const Window::WindowControl& control)
{
    return control.isShowing() && control.visibleRect.width > 0 && control.visibleRect.height > 0;
}

ControlScope::Opened::Opened(Window::WindowControlRenderTarget& c)
    : scope(c, c.visibleRect.x, c.visibleRect.y, c.visibleRect.x + c.visibleRect.width,
          c.visibleRect.y + c.visibleRect.height, true)
{
    // The origin comes from the full rectangle and the clip from the visible one, so a control
    // partly out of view draws with its usual coordinates and is cut at the edge.
    c.originX = c.fullRect.x;
    c.originY = c.fullRect.y;
}

ControlScope::ControlScope(Window::WindowControlRenderTarget& control)
{
    if (isDrawable(control) && control.container.renderTarget())
        scope = std::make_unique<Opened>(control);
}

MeasuredText::MeasuredText(const Resource::TextFormat& format, std::u16string_view text)
    : layout(format, text), text(text)
{
    const Resource::TextMetrics m = layout.getMetrics();
    width = static_cast<int32_t>(std::ceil(m.width));
    height = static_cast<int32_t>(std::ceil(m.height));
}

void MeasuredText::draw(Media::RenderTarget& target, int32_t x, int32_t y, const Platform::Brush& brush) const
{
    Platform::Painter* painter = target.target();
    if (!painter)
        return;
    layout.draw(*painter, static_cast<float>(x + target.originX), static_cast<float>(y + target.originY), brush);
    recordPaintedText(target, x, y, width, height, text);
}

void recordPaintedText(const Media::RenderTarget& target, int32_t x, int32_t y, int32_t width, int32_t height,
    const std::u16string& text)
{
    if (!Platform::paintedTextsLogged())
        return;
    // A window is needed to turn the position into screen coordinates, so a target that is not a
    // control in a window is left out of the log.
    const auto* control = dynamic_cast<const Window::WindowMouse*>(&target);
    if (!control || !control->window)
        return;
    int sx = x + target.originX, sy = y + target.originY;
    control->window->clientToScreen(sx, sy);
    Platform::logPaintedText(sx, sy, width, height, text);
}

} // namespace Control
