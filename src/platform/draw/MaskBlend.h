#pragma once
// Inside the draw layer: a solid colour blended source-over through a coverage mask,
// straight into the pixels of an image (premultiplied 8-bit or half-float RGBA).
#include <QImage>
#include <QRect>

#include "platform/draw/CoverageMask.h"
#include "platform/draw/DrawTypes.h"

namespace Platform {

// The mask's origin goes to (x, y); only pixels inside clip change.
void blendMask(QImage& image, const CoverageMask& mask, int x, int y, const DrawColor& color, const QRect& clip);

} // namespace Platform
