/*
 * Paints the strip at the bottom of the main window from the texts it keeps. The two setters
 * compare new values with the stored ones and call draw only when something differs; draw then
 * repaints the whole strip from the stored state. A non-empty progress text decides the look: it
 * puts a bar in place of the plain background and hides the status, which stays stored and shows
 * again once progress is cleared.
 */
#include "window/MainFooter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PaintedTexts.h"
#include "platform/ui/TopWindow.h"
#include "resource/ResourceService.h"
#include "resource/TextLayout.h"
#include "system/TranslateService.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Window {
namespace {

// The footer's texts join the painted-text log of screen tests, placed on the desktop.
void recordPainted(const Platform::TopWindow& window, int32_t x, int32_t y, const Resource::TextLayout& layout,
    const std::u16string& text)
{
    if (!Platform::paintedTextsLogged())
        return;
    // Sizes are rounded up so that the logged box covers the whole text: a width of 41.2 is logged
    // as 42.
    const auto size = layout.getMetrics();
    int sx = x, sy = y;
    window.clientToScreen(sx, sy);
    Platform::logPaintedText(sx, sy, int(std::ceil(size.width)), int(std::ceil(size.height)), text);
}

} // namespace

void MainFooter::setProgress(const std::u16string& text, const std::u16string& detail, float value)
{
    // Only the text is translated; the detail is joined on as given. An empty text with a
    // non-empty detail still gives a non-empty result, so both must be empty to end the progress
    // display.
    std::u16string shown = text;
    if (Translate::TranslateService::isActive() && !text.empty())
        if (auto* t = Translate::TranslateService::get())
            shown = t->translate(Translate::TranslateService::Message, text.c_str());
    if (!detail.empty())
        shown += u" " + detail;
    if (shown == progress) {
        if (value != fraction) {
            fraction = value;
            draw();
        }
        return;
    }
    progress = shown;
    // The cursor changes only along with the text; a new fraction under the same text has already
    // returned above.
    if (auto* mouse = WindowMouseService::get()) {
        mouse->currentCursor = progress.empty() ? mouse->defaultCursor : Platform::CursorShape::Wait;
        mouse->updateWindowCursor();
    }
    fraction = value;
    draw();
}

void MainFooter::setText(const std::u16string* newStatus, const std::u16string* newRight)
{
    bool changed = false;
    if (newStatus && *newStatus != status) {
        status = *newStatus;
        changed = true;
    }
    if (newRight && *newRight != right) {
        right = *newRight;
        changed = true;
    }
    // One redraw serves both texts.
    if (changed)
        draw();
}

void MainFooter::draw()
{
    if (!service.targetWindow())
        return;
    const int32_t width = service.RenderTarget::width, height = service.footerHeight;
    // In a client area 600 high, a footer of 24 starts at row 576. The fills and texts below use
    // rows counted from the strip's own top; top is added again only for the logged positions,
    // which are in client coordinates.
    const int32_t top = service.targetWindow()->clientHeight() - height;
    Media::RenderTarget::DrawScope scope(service, 0, top, width, top + height, true);
    ++draws;
    auto& brushes = service.brushes();
    if (!progress.empty()) {
        service.fillRectangle(0, 0, width, height, brushes.get(StyleBrushTable::kFooterProgress0));
        // The bar's width is cut to whole pixels: 0.25 of 800 gives 200.
        if (fraction > 0.0f)
            service.fillRectangle(0, 0, static_cast<int32_t>(width * fraction), height,
                brushes.get(StyleBrushTable::kFooterProgress1));
    } else {
        service.fillRectangle(0, 0, width, height, brushes.get(StyleBrushTable::kFooter));
    }
    // The background is already painted and the draw counted here, so without fonts or a target
    // only the texts are left out.
    auto* resources = Resource::ResourceService::get();
    if (!resources || !service.target())
        return;
    const int32_t m = height / 3;
    const auto& font = resources->font(Resource::ResourceService::kFontFooter);
    const auto& text = brushes.get(StyleBrushTable::kText);
    Resource::TextLayout rightLayout(font, right);
    const auto rightSize = rightLayout.getMetrics();
    const int32_t rightX = width - static_cast<int32_t>(std::ceil(rightSize.width)) - m;
    const int32_t rightY = top + (height - static_cast<int32_t>(std::ceil(rightSize.height))) / 2;
    if (!right.empty()) {
        rightLayout.draw(*service.target(), static_cast<float>(service.originX + rightX),
            static_cast<float>(service.originY + (height - static_cast<int32_t>(std::ceil(rightSize.height))) / 2), text);
        recordPainted(*service.targetWindow(), rightX, rightY, rightLayout, right);
    }
    const std::u16string& leftText = progress.empty() ? status : progress;
    if (leftText.empty())
        return;
    // The left text ends one margin before the right one. With width 800, height 24 and a right
    // text 100 wide, m is 8, rightX is 692 and the left text is clipped at 684. A right text too
    // wide to leave room makes this negative, and the left text is dropped.
    const int32_t room = rightX - m;
    const int32_t clip = room != 0 ? std::min(width, room) : width;
    if (clip <= 0)
        return;
    Media::RenderTarget::DrawScope left(service, 0, 0, clip, height, false);
    Resource::TextLayout leftLayout(font, leftText);
    const auto leftSize = leftLayout.getMetrics();
    leftLayout.draw(*service.target(), static_cast<float>(service.originX + m),
        static_cast<float>(service.originY + (height - static_cast<int32_t>(std::ceil(leftSize.height))) / 2), text);
    recordPainted(*service.targetWindow(), m, top + (height - static_cast<int32_t>(std::ceil(leftSize.height))) / 2,
        leftLayout, leftText);
}

} // namespace Window
