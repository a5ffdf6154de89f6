#include "platform/draw/CanvasScale.h"

#include "platform/draw/QtDraw.h"

namespace Platform {

Canvas reduceCanvas(const Canvas& source, int width, int height)
{
    Canvas result(width, height, source.format());
    const QImage& image = source.impl().image;
    result.impl().image
        = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(image.format());
    return result;
}

} // namespace Platform
