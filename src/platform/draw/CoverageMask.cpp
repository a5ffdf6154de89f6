/*
 * Turns a path into a block of 8-bit coverage using Qt's painter. The moved bounding box fixes the
 * mask's place and size, the path is filled opaque into an alpha-only image, and its rows are
 * packed into the coverage vector. An empty path or an oversized box gives an empty mask.
 */
#include "platform/draw/CoverageMask.h"

#include <QPainter>
#include <cmath>

#include "platform/draw/QtDraw.h"

namespace Platform {

CoverageMask CoverageMask::fromPath(const DrawPath& path, float offsetX, float offsetY)
{
    CoverageMask mask;
    if (path.isEmpty())
        return mask;
    DrawRect box = path.bounds();
    // Rounds outward and adds one spare pixel: edges at 2.8 and 5.7 give left 1 and right 7, so
    // width 6.
    mask.left = static_cast<int>(std::floor(box.left + offsetX)) - 1;
    mask.top = static_cast<int>(std::floor(box.top + offsetY)) - 1;
    int right = static_cast<int>(std::ceil(box.right + offsetX)) + 1;
    int bottom = static_cast<int>(std::ceil(box.bottom + offsetY)) + 1;
    mask.width = right - mask.left;
    mask.height = bottom - mask.top;
    if (mask.width <= 0 || mask.height <= 0 || mask.width > 16384 || mask.height > 16384) {
        mask.width = mask.height = 0;
        return mask;
    }
    QImage image(mask.width, mask.height, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(offsetX - mask.left, offsetY - mask.top);
        painter.fillPath(path.impl().path, QColor(0, 0, 0, 255));
    }
    mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
    // Image rows may be padded to four bytes, so each is copied by itself.
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = image.constScanLine(y);
        std::copy(row, row + mask.width, mask.coverage.begin() + static_cast<ptrdiff_t>(y) * mask.width);
    }
    return mask;
}

} // namespace Platform
