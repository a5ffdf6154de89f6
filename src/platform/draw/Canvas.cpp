/*
 * Keeps a picture in a QImage inside Impl and picks where its memory comes from: Qt's heap, a
 * large-page block, or a mapping of its own. Construction checks the sides, takes the memory and
 * leaves it transparent; drawing and reading then go through the QImage. Copies of a canvas share
 * pixels by Qt's implicit sharing until one of them is written.
 */
#include "platform/draw/Canvas.h"

#include <QPainter>
#include <QFloat16>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/draw/QtDraw.h"
#include "platform/os/LargePages.h"

namespace Platform {

// Qt names ARGB32 after the 32-bit value; on a little-endian machine its bytes lie as B, G, R, A.
QImage::Format toQFormat(CanvasFormat format)
{
    return format == CanvasFormat::Rgba16F ? QImage::Format_RGBA16FPx4_Premultiplied
                                           : QImage::Format_ARGB32_Premultiplied;
}

namespace {

// A picture of a large page or more is laid on large pages where the system grants them on
// request: each small page costs a fault on its first touch, and on some machines those
// faults cost more than drawing the picture (a window's buffer took tens of milliseconds to
// clear). Smaller pictures take Qt's own memory.
qsizetype lineBytes(int width, QImage::Format format);

QImage newImage(int width, int height, QImage::Format format)
{
    const qsizetype bytesPerLine = lineBytes(width, format);
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes < Platform::LargePages::kRegionBytes)
        return QImage(width, height, format);
    void* memory = Platform::LargePages::allocate(bytes);
    if (!memory)
        return QImage(width, height, format);
    // Qt runs the cleanup when the last QImage sharing the block goes, so a copied canvas may
    // outlive the first.
    return QImage(static_cast<uchar*>(memory), width, height, bytesPerLine, format,
        [](void* block) { std::free(block); }, memory);
}

qsizetype lineBytes(int width, QImage::Format format)
{
    // Rounds the bits up to whole 32-bit words: 3 pixels of 32 bits are 96 bits, (96 + 31) / 32 =
    // 3 words, 12 bytes.
    return (qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
}

void checkSize(int width, int height)
{
    if (width < 1 || height < 1 || width > Canvas::kMaxSide || height > Canvas::kMaxSide)
        throw std::invalid_argument("canvas size out of range.");
}

// Qt's cleanup receives a single pointer, while unmapping needs both address and size.
struct Mapping {
    void* block;
    size_t bytes;
};

} // namespace

Canvas::Canvas() : d(std::make_unique<Impl>()) {}

Canvas Canvas::mapped(int width, int height, CanvasFormat format)
{
    checkSize(width, height);
    const QImage::Format qFormat = toQFormat(format);
    const qsizetype bytesPerLine = lineBytes(width, qFormat);
    // Multiplied as size_t: the largest half-float canvas takes 131072 * 16384 = 2147483648 bytes,
    // one more than an int holds.
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    void* block = Platform::LargePages::map(bytes);
    // Without a mapping the ordinary constructor takes over, which clears the picture itself.
    if (!block)
        return Canvas(width, height, format);
    auto mapping = std::make_unique<Mapping>(Mapping{block, bytes});
    Canvas canvas;
    // Fresh mappings read as zeros: the canvas is clear (transparent) without a pass over it.
    canvas.d->image = QImage(static_cast<uchar*>(block), width, height, bytesPerLine, qFormat,
        [](void* info) {
            const std::unique_ptr<Mapping> owned(static_cast<Mapping*>(info));
            Platform::LargePages::unmap(owned->block, owned->bytes);
        },
        mapping.get());
    // A null image never took over the block, so it is unmapped here; the record is still owned by
    // mapping.
    if (canvas.d->image.isNull()) {
        Platform::LargePages::unmap(block, bytes);
        throw std::bad_alloc();
    }
    mapping.release(); // the image's cleanup owns it now
    return canvas;
}

Canvas::Canvas(int width, int height, CanvasFormat format) : d(std::make_unique<Impl>())
{
    checkSize(width, height);
    d->image = newImage(width, height, toQFormat(format));
    if (d->image.isNull())
        throw std::bad_alloc();
    // Newly allocated image memory has undefined contents, unlike a fresh mapping.
    d->image.fill(Qt::transparent);
}

Canvas::~Canvas() = default;
Canvas::Canvas(const Canvas& other) : d(std::make_unique<Impl>(*other.d)) {}
Canvas& Canvas::operator=(const Canvas& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}
Canvas::Canvas(Canvas&& other) noexcept : d(std::make_unique<Impl>()) { std::swap(d, other.d); }
Canvas& Canvas::operator=(Canvas&& other) noexcept
{
    // The other canvas receives this one's former picture, whose memory lives on until that canvas
    // goes or is reassigned.
    std::swap(d, other.d);
    return *this;
}

int Canvas::width() const { return d->image.width(); }
int Canvas::height() const { return d->image.height(); }
CanvasFormat Canvas::format() const
{
    return d->image.format() == QImage::Format_RGBA16FPx4_Premultiplied ? CanvasFormat::Rgba16F
                                                                        : CanvasFormat::Bgra8;
}
size_t Canvas::bytesPerLine() const { return static_cast<size_t>(d->image.bytesPerLine()); }
const uint8_t* Canvas::bits() const { return d->image.constBits(); }
// Detaches first: when the pixels are shared with a copy, they are duplicated and pointers taken
// earlier no longer refer to this canvas.
uint8_t* Canvas::bits() { return d->image.bits(); }

void Canvas::clear(const DrawColor& color)
{
    QColor c = toQColor(color);
    d->image.fill(c);
}

DrawColor Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return {};
    if (format() == CanvasFormat::Rgba16F) {
        // The stored half floats, still premultiplied.
        const qfloat16* h = reinterpret_cast<const qfloat16*>(d->image.constScanLine(y)) + x * 4;
        return {float(h[0]), float(h[1]), float(h[2]), float(h[3])};
    }
    // Widening to 16 bits multiplies by 257, so 128 becomes 32896, and 32896 / 65535 equals 128 /
    // 255.
    QRgba64 p = QRgba64::fromArgb32(reinterpret_cast<const QRgb*>(d->image.constScanLine(y))[x]);
    return {p.red() / 65535.0f, p.green() / 65535.0f, p.blue() / 65535.0f, p.alpha() / 65535.0f};
}

Canvas Canvas::copy(int x, int y, int w, int h) const
{
    Canvas out;
    // On a 100 x 100 canvas, x = -5 with w = 10 leaves columns 0 to 4. A part wholly outside
    // yields the top left pixel instead.
    QRect part = QRect(x, y, std::max(1, w), std::max(1, h)).intersected(d->image.rect());
    if (part.isEmpty())
        part = QRect(0, 0, 1, 1);
    out.d->image = d->image.copy(part);
    return out;
}

void Canvas::copyFrom(const Canvas& source, int sourceX, int sourceY, int w, int h, int x, int y)
{
    QPainter painter(&d->image);
    // Source mode overwrites alpha too; the default mode would let old pixels show through
    // transparent ones.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(x, y), source.d->image, QRect(sourceX, sourceY, w, h));
}

double Canvas::alphaSum() const
{
    double sum = 0.0;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            sum += pixel(x, y).a;
    return sum;
}

bool Canvas::savePng(const std::string& path) const
{
    // PNG stores unpremultiplied colour, so the alpha is divided out before saving.
    return d->image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path), "PNG");
}

} // namespace Platform
