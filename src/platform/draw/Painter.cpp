/*
 * Draws rectangles, lines, paths, masks and canvases onto a Canvas through QPainter, after turning
 * brushes and stroke styles into Qt's own. Drawing calls go to the painter current() returns,
 * which is the canvas's until pushLayer puts one for an offscreen image on top; popLayer then
 * draws that image onto the painter below. Transform, clip and antialiasing belong to the painter
 * they were set on, so a clip must be popped on the layer that pushed it. The canvas is held by
 * reference and must outlive the Painter.
 */
#include "platform/draw/Painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <vector>

#include "platform/draw/MaskBlend.h"
#include "platform/draw/QtDraw.h"

namespace Platform {

// Built on first use and shared; the drawing methods below fall back to it when given a null
// style.
const StrokeStyle& StrokeStyle::plain()
{
    static const StrokeStyle style;
    return style;
}

const StrokeStyle& StrokeStyle::round()
{
    static const StrokeStyle style{LineCap::Round, LineJoin::Round, 1.0f, DashKind::Solid, {}, 0.0f};
    return style;
}

QColor toQColor(const DrawColor& c)
{
    // fromRgbF returns an invalid colour for an alpha outside 0..1, so a value such as 1.2 is
    // brought to 1.0 first.
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
        std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f));
}

QBrush toQBrush(const Brush& brush)
{
    if (brush.kind == Brush::Kind::Solid)
        return QBrush(toQColor(brush.color));
    // The end points are in the painter's logical coordinates, so the gradient moves and scales
    // with the transform, including the offset of fillPath and drawPath.
    QLinearGradient gradient(brush.start.x, brush.start.y, brush.end.x, brush.end.y);
    gradient.setSpread(QGradient::PadSpread);
    // setColorAt ignores positions outside 0..1; clamping keeps such stops, so one at 1.2 counts
    // as 1.0.
    for (const GradientStop& stop : brush.stops)
        gradient.setColorAt(std::clamp(stop.position, 0.0f, 1.0f), toQColor(stop.color));
    return QBrush(gradient);
}

QPen toQPen(const Brush& brush, float width, const StrokeStyle& style)
{
    // Both tables are indexed by the enum values, so reordering or extending LineCap or LineJoin
    // means changing them too.
    static const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin};
    QPen pen(toQBrush(brush), width, Qt::SolidLine, caps[static_cast<int>(style.cap)],
        joins[static_cast<int>(style.join)]);
    pen.setMiterLimit(style.miterLimit);
    // setDashPattern also changes the pen's style from SolidLine, which is what the drawing
    // methods test to pick their path. A custom style without dashes stays solid.
    if (style.dash == DashKind::Dash) {
        pen.setDashPattern({2.0, 2.0});
    } else if (style.dash == DashKind::Custom && !style.dashes.empty()) {
        // Qt measures dashes in pen widths and wants positive lengths in dash and gap pairs. So
        // zeros are raised to 0.001 and an odd list repeats its last entry: {3, 0, 2} becomes {3,
        // 0.001, 2, 2}, which at width 2 draws 6, skips 0.002, draws 4 and skips 4.
        QList<qreal> pattern;
        for (float v : style.dashes)
            pattern.append(std::max(v, 0.001f));
        if (pattern.size() % 2)
            pattern.append(pattern.back());
        pen.setDashPattern(pattern);
    }
    pen.setDashOffset(style.dashOffset);
    return pen;
}

// Qt draws pens of one pixel or less with its thin-line stroker, which places dashes on
// whole pixels: a dash starting on a pixel centre would lose its half-covered ends and
// move half a pixel. Dashed strokes are filled as their outline instead, so every dash
// covers exactly the part of a pixel its geometry does; solid strokes keep the fast path.
static void stroke(QPainter& painter, const QPainterPath& outline, const QPen& pen)
{
    if (pen.style() == Qt::SolidLine) {
        painter.strokePath(outline, pen);
        return;
    }
    // The stroker takes width, cap, join and dashes from the pen but no colour, so the brush goes
    // to the fill.
    QPainterPathStroker stroker(pen);
    painter.fillPath(stroker.createStroke(outline), pen.brush());
}

struct Painter::State {
    struct Layer {
        QImage image;
        float opacity;
        std::unique_ptr<QPainter> painter;
    };
    QPainter painter;
    std::vector<Layer> layers;
    bool antialias = true;

    QPainter& current() { return layers.empty() ? painter : *layers.back().painter; }
};

Painter::Painter(Canvas& canvas) : target(canvas), state(std::make_unique<State>())
{
    state->painter.begin(&canvas.impl().image);
    state->painter.setRenderHint(QPainter::Antialiasing, true);
    state->painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

Painter::~Painter() { end(); }

bool Painter::end()
{
    // Open layers are drawn down while the canvas's painter is still active, or their content
    // would be lost. A second call, as from the destructor after an explicit end, finds nothing
    // active and returns true.
    while (!state->layers.empty())
        popLayer();
    if (!state->painter.isActive())
        return true;
    return state->painter.end();
}

void Painter::setAntialias(bool on)
{
    // Remembered for layers pushed later; painters below the current one keep their own hint.
    state->antialias = on;
    state->current().setRenderHint(QPainter::Antialiasing, on);
}

void Painter::setTransform(float scaleX, float scaleY, float offsetX, float offsetY)
{
    // Replaces the transform instead of adding to it. Offsets are not scaled: with scaleX 2 and
    // offsetX 10, x = 5 lands at 20.
    state->current().setTransform(QTransform(scaleX, 0.0, 0.0, scaleY, offsetX, offsetY));
}

void Painter::resetTransform() { state->current().resetTransform(); }

void Painter::clear(const DrawColor& color)
{
    QPainter& p = state->current();
    p.save();
    p.resetTransform();
    // Source mode overwrites alpha as well, so a transparent colour erases instead of leaving the
    // pixels as they were. A clip still limits the area.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, target.width(), target.height()), toQColor(color));
    p.restore();
}

void Painter::fillRect(const DrawRect& r, const Brush& brush)
{
    // Two corner points are passed because QRectF's four-number form takes a width and height, not
    // right and bottom.
    state->current().fillRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)), toQBrush(brush));
}

void Painter::drawRect(const DrawRect& r, const Brush& brush, float width, const StrokeStyle* style)
{
    QPainter& p = state->current();
    const QPen pen = toQPen(brush, width, style ? *style : StrokeStyle::plain());
    const QRectF rect(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
    // Solid frames, most of what the panes draw, are drawn as they are, with no path built.
    if (pen.style() == Qt::SolidLine) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect);
        return;
    }
    QPainterPath outline;
    outline.addRect(rect);
    stroke(p, outline, pen);
}

void Painter::drawLine(DrawPoint a, DrawPoint b, const Brush& brush, float width, const StrokeStyle* style)
{
    QPainter& p = state->current();
    const QPen pen = toQPen(brush, width, style ? *style : StrokeStyle::plain());
    if (pen.style() == Qt::SolidLine) {
        p.setPen(pen);
        p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        return;
    }
    QPainterPath outline(QPointF(a.x, a.y));
    outline.lineTo(QPointF(b.x, b.y));
    stroke(p, outline, pen);
}

void Painter::fillPath(const DrawPath& path, const Brush& brush, float offsetX, float offsetY)
{
    QPainter& p = state->current();
    if (offsetX != 0.0f || offsetY != 0.0f) {
        p.save();
        // The offset goes through the current transform: 5 under a scale of 2 moves the path 10
        // pixels. The path itself stays unchanged and can be shared.
        p.translate(offsetX, offsetY);
        p.fillPath(path.impl().path, toQBrush(brush));
        p.restore();
    } else {
        p.fillPath(path.impl().path, toQBrush(brush));
    }
}

void Painter::drawPath(const DrawPath& path, const Brush& brush, float width, const StrokeStyle* style,
    float offsetX, float offsetY)
{
    QPainter& p = state->current();
    p.save();
    p.translate(offsetX, offsetY);
    stroke(p, path.impl().path, toQPen(brush, width, style ? *style : StrokeStyle::plain()));
    p.restore();
}

void Painter::fillMask(const CoverageMask& mask, int x, int y, const DrawColor& color)
{
    // Here x and y are image pixels: the mask bypasses QPainter, so its transform does not move or
    // scale it.
    QPainter& p = state->current();
    QImage& image = state->layers.empty() ? target.impl().image : state->layers.back().image;
    QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : image.rect();
    // The raster engine writes pixels as it goes, so blending beside it stays in order.
    blendMask(image, mask, x, y, color, clip);
}

void Painter::drawCanvas(const Canvas& source, const DrawRect& r, float opacity, bool smooth)
{
    QPainter& p = state->current();
    p.save();
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)), source.impl().image);
    p.restore();
}

void Painter::pushClip(const DrawRect& r)
{
    // Saved here and restored by popClip, so calls must pair up. Nested clips only shrink: 0..100
    // and then 50..150 leaves 50..100.
    QPainter& p = state->current();
    p.save();
    QRectF rect(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
    // Aliased: whole pixels only.
    p.setClipRect(rect.toRect(), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

// Brings back the whole painter state from pushClip, so a transform or antialias hint set in
// between is undone too.
void Painter::popClip() { state->current().restore(); }

void Painter::pushLayer(float opacity)
{
    QPainter& below = state->current();
    // Layers are 8-bit whatever the canvas's format, so fillMask takes blendMask's 8-bit path in
    // them.
    State::Layer layer{QImage(target.width(), target.height(), QImage::Format_ARGB32_Premultiplied), opacity,
        std::make_unique<QPainter>()};
    // A new QImage has undefined pixels; what is not drawn must stay transparent to let the
    // content below show.
    layer.image.fill(Qt::transparent);
    QTransform transform = below.transform();
    bool clipped = below.hasClipping();
    QRegion clip = below.clipRegion();
    state->layers.push_back(std::move(layer));
    QPainter& p = *state->layers.back().painter;
    p.begin(&state->layers.back().image);
    p.setRenderHint(QPainter::Antialiasing, state->antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (clipped)
        p.setClipRegion(clip);
    p.setTransform(transform);
}

void Painter::popLayer()
{
    if (state->layers.empty())
        return;
    State::Layer layer = std::move(state->layers.back());
    // Removed before current() is called, so that it returns the painter below.
    state->layers.pop_back();
    layer.painter->end();
    QPainter& p = state->current();
    p.save();
    // The layer was drawn with its transform applied and is already in pixels; keeping one here
    // would apply it twice.
    p.resetTransform();
    // Applied once to the finished picture: two overlapping opaque shapes at 0.5 cover 0.5 where
    // they meet, not the 0.75 they would if each were drawn at half opacity.
    p.setOpacity(layer.opacity);
    p.drawImage(QPointF(0, 0), layer.image);
    p.restore();
}

} // namespace Platform
