#pragma once
// Inside the draw layer only: the Qt objects behind its types and the conversions to them.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>

#include "platform/draw/Canvas.h"
#include "platform/draw/DrawPath.h"
#include "platform/draw/DrawTypes.h"

namespace Platform {

struct DrawPath::Impl {
    QPainterPath path;
};

struct Canvas::Impl {
    QImage image;
};

QColor toQColor(const DrawColor& color);
QBrush toQBrush(const Brush& brush);
QPen toQPen(const Brush& brush, float width, const StrokeStyle& style);
QImage::Format toQFormat(CanvasFormat format);

} // namespace Platform
