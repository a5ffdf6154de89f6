/*
 * Draws widgets into their window's image through one painter that the whole window shares. The
 * level count, painter and image are kept in the owner, so nested controls join a single pass: the
 * first beginDraw makes the painter, and the last endDraw finishes it and runs the callback.
 * DrawScope wraps that pair and sets the rectangle, origin and clip by which the helpers turn
 * control coordinates into window pixels. The helpers use the painter unchecked, so they need an
 * open pass. WindowTemporaryImage copies a strip from the window image and later paints it back.
 */
#include "media/RenderTarget.h"

#include "system/Exception.h"

namespace Media {
namespace {

float f(int32_t v) { return static_cast<float>(v); }

} // namespace

RenderTarget::~RenderTarget() = default;

// The image is kept as a bare pointer, so it must outlive its use here. A null image leaves width
// and height as they were and makes the next outermost beginDraw throw.
void RenderTarget::setWindowImage(Platform::Canvas* image, std::function<void()> onPresented)
{
    owner = this;
    windowImage = image;
    presented = std::move(onPresented);
    if (image) {
        width = image->width();
        height = image->height();
    }
}

void RenderTarget::beginDraw()
{
    RenderTarget& o = *owner;
    if (o.drawCount == 0) {
        if (!o.windowImage)
            throw System::Exception::make("Media::RenderTarget::beginDraw", "window image not set.");
        o.painter = std::make_unique<Platform::Painter>(*o.windowImage);
    }
    // Counted only once the painter exists, so a throw above leaves the count at 0 and needs no
    // matching endDraw.
    ++o.drawCount;
}

void RenderTarget::endDraw()
{
    RenderTarget& o = *owner;
    if (o.drawCount <= 0)
        return;
    if (--o.drawCount > 0)
        return;
    // The level count is already 0, so a failure here leaves the next pass a fresh start.
    std::unique_ptr<Platform::Painter> finished = std::move(o.painter);
    // The painter is finished and destroyed before the callback runs, and the count is already 0,
    // so the callback may open a new pass. A failed pass throws without calling it.
    bool drawn = finished->end();
    finished.reset();
    if (!drawn)
        throw System::Exception::make("Media::RenderTarget::endDraw", "target->EndDraw failed.");
    if (o.presented)
        o.presented();
}

// An absolute rectangle is in window pixels; a relative one is offset by the current x and y. With
// x at 100, a relative left of 10 and right of 60 give x 110, width 50 and a clip from 110 to 160.
RenderTarget::DrawScope::DrawScope(RenderTarget& t, int32_t left, int32_t top, int32_t right, int32_t bottom,
    bool absolute)
    : target(t), savedX(t.x), savedY(t.y), savedWidth(t.width), savedHeight(t.height), savedOriginX(t.originX),
      savedOriginY(t.originY)
{
    t.beginDraw();
    try {
        int32_t w = right - left, h = bottom - top;
        if (absolute) {
            t.x = left;
            t.y = top;
            t.width = w;
            t.height = h;
            t.originX = left;
            t.originY = top;
            // The rectangle is already the current one, so no clip is pushed. The level stays
            // open, and the destructor still closes it.
            if (t.x == savedX && t.y == savedY && t.width == savedWidth && t.height == savedHeight)
                return;
        } else {
            t.x = savedX + left;
            t.y = savedY + top;
            t.width = w;
            t.height = h;
            t.originX = t.x;
            t.originY = t.y;
        }
        t.target()->pushClip({f(t.x), f(t.y), f(t.x + t.width), f(t.y + t.height)});
        // Set only after the push succeeded, so the destructor pops exactly the clip this scope
        // added.
        clipped = true;
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the saved state
        // and the drawing level are given back here.
        restore();
        t.endDraw();
        throw;
    }
}

void RenderTarget::DrawScope::restore()
{
    target.x = savedX;
    target.y = savedY;
    target.width = savedWidth;
    target.height = savedHeight;
    target.originX = savedOriginX;
    target.originY = savedOriginY;
}

RenderTarget::DrawScope::~DrawScope()
{
    // The clip must go before endDraw, which destroys the painter when this is the last level.
    if (clipped && target.target())
        target.target()->popClip();
    restore();
    try {
        target.endDraw();
    } catch (const std::exception&) {
        // Already logged by the exception builder; a destructor must not throw.
    }
}

void RenderTarget::fillBackground(const Platform::Brush& brush)
{
    // Uses the current rectangle itself, already in window pixels, so no origin is added.
    target()->fillRect({f(x), f(y), f(x + width), f(y + height)}, brush);
}

void RenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, const Platform::Brush& brush)
{
    target()->fillRect({f(left + originX), f(top + originY), f(right + originX), f(bottom + originY)}, brush);
}

void RenderTarget::fillRectangle(const Platform::DrawRect& r, const Platform::Brush& brush)
{
    const float ox = f(originX), oy = f(originY);
    target()->fillRect({r.left + ox, r.top + oy, r.right + ox, r.bottom + oy}, brush);
}

void RenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
    const Platform::Brush& brush, int32_t strokeWidth, const Platform::StrokeStyle* style)
{
    // Moving the edges half a pixel inward keeps a stroke of width 1 on whole pixels and inside
    // the rectangle: left 10 and right 20 become 10.5 and 19.5, covering pixel columns 10 and 19.
    target()->drawRect({f(left) + 0.5f + f(originX), f(top) + 0.5f + f(originY), f(right) - 0.5f + f(originX),
                           f(bottom) - 0.5f + f(originY)},
        brush, f(strokeWidth), style);
}

void RenderTarget::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Platform::Brush& brush,
    int32_t strokeWidth, const Platform::StrokeStyle* style)
{
    target()->drawLine({f(x1) + 0.5f + f(originX), f(y1) + 0.5f + f(originY)},
        {f(x2) + 0.5f + f(originX), f(y2) + 0.5f + f(originY)}, brush, f(strokeWidth), style);
}

void RenderTarget::drawBitmap(const Platform::Canvas& bitmap, int32_t left, int32_t top, int32_t right,
    int32_t bottom, float opacity)
{
    target()->drawCanvas(bitmap, {f(left + originX), f(top + originY), f(right + originX), f(bottom + originY)},
        opacity, true);
}

void RenderTarget::fillGradientRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
    Platform::Brush brush)
{
    // The brush is a by-value copy, so its end points can be set here without touching the
    // caller's. They are in window pixels, like the rectangle: top 10, bottom 21 and originY 100
    // give 115.5.
    float mid = f(top + bottom) / 2.0f + f(originY);
    brush.start = {f(left + originX), mid};
    brush.end = {f(right + originX), mid};
    fillRectangle(left, top, right, bottom, brush);
}

void RenderTarget::drawPath(const Platform::DrawPoint* points, size_t count, const Platform::Brush& brush,
    float strokeWidth, const Platform::StrokeStyle* style)
{
    if (count == 0)
        return;
    Platform::DrawPath path;
    path.moveTo(points[0].x + f(originX), points[0].y + f(originY));
    for (size_t i = 1; i < count; ++i)
        path.lineTo(points[i].x + f(originX), points[i].y + f(originY));
    // Joins the last point back to the first, so the outline is closed even when the caller does
    // not repeat the starting point.
    path.closeFigure();
    target()->drawPath(path, brush, strokeWidth, style);
}

void RenderTarget::fillPath(const std::array<Platform::DrawPoint, 3>& points, const Platform::Brush& brush)
{
    Platform::DrawPath path;
    path.moveTo(points[0].x + f(originX), points[0].y + f(originY));
    path.lineTo(points[1].x + f(originX), points[1].y + f(originY));
    path.lineTo(points[2].x + f(originX), points[2].y + f(originY));
    path.closeFigure();
    target()->fillPath(path, brush);
}

void RenderTarget::fillAndDrawShape(const IconShape& shape, float px, float py, float sx, float sy,
    const Platform::Brush& brush)
{
    float ox = f(originX), oy = f(originY);
    if (shape.triangle) {
        std::array<Platform::DrawPoint, 3> points;
        // The origin is left out here because fillPath adds it; the rectangle and the lines below
        // go straight to the painter and add it themselves. For a rectangle, left 3, sx 2, px 5
        // and origin 100 give 111.
        for (size_t i = 0; i < 3; ++i)
            points[i] = {sx * (*shape.triangle)[i].x + px, sy * (*shape.triangle)[i].y + py};
        fillPath(points, brush);
    }
    if (shape.rectangle) {
        const Platform::DrawRect& r = *shape.rectangle;
        target()->fillRect({sx * r.left + px + ox, sy * r.top + py + oy, sx * r.right + px + ox, sy * r.bottom + py + oy},
            brush);
    }
    if (shape.lines) {
        for (const IconLine& line : *shape.lines)
            target()->drawLine({sx * line.x1 + px + ox, sy * line.y1 + py + oy},
                {sx * line.x2 + px + ox, sy * line.y2 + py + oy}, brush, sy * line.width,
                &Platform::StrokeStyle::round());
    }
}

void WindowTemporaryImage::pushImage(RenderTarget& control, const int32_t* controlPosition, int32_t stripX,
    int32_t stripWidth, int32_t stripHeight)
{
    // Only the pointer is kept, so the position must stay valid until the pop, which reads it
    // again and paints the strip wherever the control is by then.
    position = controlPosition;
    render = &control;
    x = stripX;
    y = 0;
    Platform::Canvas* window = control.owner->windowImage;
    // An empty strip saves nothing, and its pop must not paint back an earlier strip.
    saved = window && stripWidth > 0 && stripHeight > 0;
    if (!saved)
        return;
    if (!bitmap || bitmap->width() != stripWidth || bitmap->height() != stripHeight || bitmap->format() != window->format())
        bitmap = std::make_unique<Platform::Canvas>(stripWidth, stripHeight, window->format());
    width = stripWidth;
    height = stripHeight;
    bitmap->copyFrom(*window, position[0] + x, position[1], width, height, 0, 0);
}

void WindowTemporaryImage::popImage()
{
    if (!render || !bitmap || !saved)
        return;
    // Joins an open pass, or else opens one whose end also presents the window. The strip is
    // placed in window pixels, without the origin. The saved flag is not cleared, so another pop
    // paints the same strip again.
    render->beginDraw();
    float left = static_cast<float>(position[0] + x), top = static_cast<float>(position[1] + y);
    render->target()->drawCanvas(*bitmap, {left, top, left + static_cast<float>(width), top + static_cast<float>(height)},
        1.0f, false);
    render->endDraw();
}

} // namespace Media
