/*
 * Wraps a QPainterPath behind a private Impl: figures are built with move, line, curve and arc
 * calls, then measured, transformed, stroked or hit-tested through Qt. An arc becomes cubic
 * segments that start at the path's current position, so the building calls must come in drawing
 * order. mapped and strokeOutline leave their source alone and return a new path.
 */
#include "platform/draw/DrawPath.h"

#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/draw/QtDraw.h"

namespace Platform {

DrawPath::DrawPath() : d(std::make_unique<Impl>()) {}
DrawPath::~DrawPath() = default;
DrawPath::DrawPath(const DrawPath& other) : d(std::make_unique<Impl>(*other.d)) {}
DrawPath& DrawPath::operator=(const DrawPath& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}
// The new object makes an empty Impl and swaps it in, so the moved-from path still has a valid d
// and can be used as an empty path.
DrawPath::DrawPath(DrawPath&& other) noexcept : d(std::make_unique<Impl>())
{
    std::swap(d, other.d);
}
DrawPath& DrawPath::operator=(DrawPath&& other) noexcept
{
    std::swap(d, other.d);
    return *this;
}

void DrawPath::moveTo(double x, double y) { d->path.moveTo(x, y); }
void DrawPath::lineTo(double x, double y) { d->path.lineTo(x, y); }
void DrawPath::quadTo(double cx, double cy, double x, double y) { d->path.quadTo(cx, cy, x, y); }
void DrawPath::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    d->path.cubicTo(c1x, c1y, c2x, c2y, x, y);
}
void DrawPath::closeFigure() { d->path.closeSubpath(); }

// The endpoint form of an arc turned into its centre form, then into cubic segments of at
// most a quarter turn each (the usual construction for SVG arcs).
void DrawPath::arcTo(double x, double y, double rx, double ry, double rotationDegrees, bool largeArc,
    bool clockwise)
{
    QPointF from = d->path.currentPosition();
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if ((from.x() == x && from.y() == y))
        return;
    if (rx == 0.0 || ry == 0.0) {
        d->path.lineTo(x, y);
        return;
    }
    double phi = rotationDegrees * std::numbers::pi / 180.0;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    double dx2 = (from.x() - x) / 2.0, dy2 = (from.y() - y) / 2.0;
    double x1p = cosPhi * dx2 + sinPhi * dy2;
    double y1p = -sinPhi * dx2 + cosPhi * dy2;
    // Radii too small to reach the end point grow until they just do.
    double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // For radius 1 between points 4 apart lambda is 4, so both radii double to 2, half the
    // distance.
    if (lambda > 1.0) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den == 0.0 ? 0.0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both points; the sign picks the centre. From (1, 0) to (0, 1) with
    // radius 1, the small clockwise arc has coef 1 and centre (0, 0); the large one has coef -1
    // and centre (1, 1).
    if (largeArc == clockwise)
        coef = -coef;
    double cxp = coef * rx * y1p / ry;
    double cyp = -coef * ry * x1p / rx;
    double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + x) / 2.0;
    double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + y) / 2.0;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    double theta = angle(1.0, 0.0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // atan2 gives the shorter turn, within half a circle either way; a full turn is added or taken
    // off when its sign disagrees with the sense asked.
    if (clockwise && delta < 0.0)
        delta += 2.0 * std::numbers::pi;
    else if (!clockwise && delta > 0.0)
        delta -= 2.0 * std::numbers::pi;

    // The small subtraction keeps a rounding error from adding a segment: a half circle divides to
    // about 2 and gives 2, not 3.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2.0) - 1e-9)));
    double step = delta / segments;
    // Distance of the control points along the tangents, as a share of the radius; about 0.5523
    // for a quarter turn.
    double k = 4.0 / 3.0 * std::tan(step / 4.0);
    auto point = [&](double ox, double oy) {
        double px = rx * ox, py = ry * oy;
        return QPointF(cosPhi * px - sinPhi * py + cx, sinPhi * px + cosPhi * py + cy);
    };
    for (int i = 0; i < segments; ++i) {
        double a0 = theta + step * i, a1 = a0 + step;
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        QPointF p1 = point(c0 - k * s0, s0 + k * c0);
        QPointF p2 = point(c1 + k * s1, s1 - k * c1);
        // The last segment ends on the exact point asked, so rounding leaves no gap before the
        // next line or the closing of the figure.
        QPointF p3 = i == segments - 1 ? QPointF(x, y) : point(c1, s1);
        d->path.cubicTo(p1, p2, p3);
    }
}

void DrawPath::setWinding(bool winding)
{
    d->path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
}

bool DrawPath::isEmpty() const { return d->path.isEmpty(); }

DrawRect DrawPath::bounds() const
{
    QRectF r = d->path.boundingRect();
    return {static_cast<float>(r.left()), static_cast<float>(r.top()), static_cast<float>(r.right()),
        static_cast<float>(r.bottom())};
}

DrawPath DrawPath::mapped(double scaleX, double scaleY, double offsetX, double offsetY) const
{
    DrawPath out;
    QTransform t(scaleX, 0.0, 0.0, scaleY, offsetX, offsetY);
    out.d->path = t.map(d->path);
    out.d->path.setFillRule(d->path.fillRule());
    return out;
}

DrawPath DrawPath::strokeOutline(float width, const StrokeStyle& style) const
{
    QPainterPathStroker stroker(toQPen(Brush::solid({0, 0, 0, 1}), width, style));
    DrawPath out;
    out.d->path = stroker.createStroke(d->path);
    // A stroke's outline can overlap itself at joins and crossings; even-odd filling would leave
    // holes there.
    out.d->path.setFillRule(Qt::WindingFill);
    return out;
}

bool DrawPath::contains(double x, double y) const { return d->path.contains(QPointF(x, y)); }

} // namespace Platform
