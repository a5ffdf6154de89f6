#include "platform/image/ImageFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/image/PictureCost.h"
#include "platform/image/PngFileRead.h"
#include "platform/image/PngFileWrite.h"
#include "platform/os/RegularFile.h"

namespace Platform {
namespace {

QString toQString(const std::string& path) { return QString::fromStdString(path); }

// Qt refuses images above its own allocation limit; ours is the largest image the
// program handles (16384 x 16384 at 16 bits a channel), checked from the header first.
void raiseAllocationLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int((int64_t(kImageMaxSide) * kImageMaxSide * 8) >> 20));
        return true;
    }();
    (void)raised;
}

// The file behind a reader, opened only when it is a regular file: a FIFO would block the
// reader for ever and a device would never end. The name stays with the device, so the
// reader still takes the format from the extension.
class SourceFile {
public:
    explicit SourceFile(const std::string& path) : path(path), file(toQString(path))
    {
        const int fd = openRegularFile(path);
        if (fd < 0)
            throw ImageFileError("image file cannot be read: " + path + " (" + describeOpenError(errno) + ")");
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw ImageFileError("image file cannot be read: " + path + " (" + file.errorString().toStdString() + ")");
        }
        reader.setDevice(&file);
    }

    // Throws when the picture the header claims costs more than the file's picture data can
    // justify (PictureCost).
    void checkClaim(const QSize& size) { PictureCost::check(path, size.width(), size.height()); }

private:
    const std::string path;
    QFile file; // before the reader, which uses it until its end

public:
    QImageReader reader;
};

// The size in the header, with both sides as magnitudes: some formats store a side
// negative (a top-down BMP), which Qt passes on, and such a size would slip past a
// check of valid sizes only.
QSize headerSize(QImageReader& reader, const std::string& path)
{
    if (!reader.canRead())
        throw ImageFileError("image file cannot be read: " + path + " (" + reader.errorString().toStdString() + ")");
    const QSize stored = reader.size();
    const int64_t width = std::abs(int64_t(stored.width())), height = std::abs(int64_t(stored.height()));
    if (width > kImageMaxSide || height > kImageMaxSide)
        throw ImageFileError("image size too large: " + std::to_string(width) + " x " + std::to_string(height) + " ("
            + path + ")");
    // A reader that cannot tell its size (-1 x -1) is checked after decoding.
    return stored.width() == -1 && stored.height() == -1 ? QSize() : QSize(int(width), int(height));
}

// Puts 32-bit pixels of a Qt format in R, G, B, A byte order where they lie.
using RowsInPlace = void (*)(uint8_t* rows, int width, int height, size_t pitch);

template <bool kSwapRedBlue, bool kOpaque>
void toRgbaInPlace(uint8_t* rows, int width, int height, size_t pitch)
{
    if (!kSwapRedBlue && !kOpaque)
        return;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + pitch * size_t(y));
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            if (kSwapRedBlue)
                p = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            if (kOpaque)
                p |= 0xff000000u;
            row[x] = p;
        }
    }
}

// None for a format that is not 32-bit straight colour.
RowsInPlace byteOrderToRgba(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32: // B, G, R, A in memory on little-endian machines
        return &toRgbaInPlace<true, false>;
    case QImage::Format_RGB32:
        return &toRgbaInPlace<true, true>;
    case QImage::Format_RGBA8888:
        return &toRgbaInPlace<false, false>;
    case QImage::Format_RGBX8888:
        return &toRgbaInPlace<false, true>;
    default:
        return nullptr;
    }
}

// The bits of red, green and blue in a BMP of 16 bits a pixel (5-5-5 unless bit fields say
// otherwise); none for any other file.
std::optional<std::array<int, 3>> shortBmpChannels(QIODevice& device)
{
    const QByteArray head = device.peek(66);
    auto at = [&](int offset, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | uint8_t(head[offset + i]);
        return v;
    };
    if (head.size() < 54 || head[0] != 'B' || head[1] != 'M' || at(14, 4) < 40 || at(28, 2) != 16)
        return std::nullopt;
    const uint32_t compression = at(30, 4);
    if (compression == 0)
        return std::array<int, 3>{5, 5, 5};
    if (compression != 3 || head.size() < 66)
        return std::nullopt;
    // The masks follow the 40 bytes of the header's first part, whatever its length.
    return std::array<int, 3>{std::popcount(at(54, 4)), std::popcount(at(58, 4)), std::popcount(at(62, 4))};
}

// Qt scales a field of n bits by 2^(8 - n), so full scale in five bits reads 248: the high
// bits are repeated into the low ones, as the field's value is meant (31 reads 255).
void widenShortFields(uint8_t* rows, int width, int height, size_t pitch, const std::array<int, 3>& bits)
{
    std::array<uint8_t, 256> tables[3];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const int n = bits[size_t(c)];
            if (n <= 0 || n >= 8) {
                tables[c][size_t(v)] = uint8_t(v);
                continue;
            }
            const int field = v >> (8 - n);
            int out = 0;
            for (int shift = 8 - n; shift > -n; shift -= n)
                out |= shift >= 0 ? field << shift : field >> -shift;
            tables[c][size_t(v)] = uint8_t(out);
        }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows + pitch * size_t(y);
        for (int x = 0; x < width; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = tables[c][p[c]];
    }
}

const char* containerName(ImageContainer container)
{
    static const char* const names[] = {"png", "jpeg", "bmp", "png"};
    return names[static_cast<int>(container)];
}

} // namespace

void ImageFile::probe(const std::string& path, int& width, int& height)
{
    raiseAllocationLimit();
    SourceFile source(path);
    QSize size = headerSize(source.reader, path);
    if (!size.isValid())
        throw ImageFileError("image size unknown: " + path);
    source.checkClaim(size);
    width = size.width();
    height = size.height();
}

void ImageFile::read(const std::string& path, const ImageRowTarget& target)
{
    if (readPlainPng(path, target))
        return;
    raiseAllocationLimit();
    SourceFile source(path);
    QImageReader& reader = source.reader;
    // Read before the reader has taken anything from the file, while it is at its start.
    const auto shortFields = reader.device() ? shortBmpChannels(*reader.device()) : std::nullopt;
    const QSize header = headerSize(reader, path);
    if (header.isValid())
        source.checkClaim(header);
    const QImage::Format produced = reader.imageFormat();
    const bool turned = reader.autoTransform() && reader.transformation() != QImageIOHandler::TransformationNone;
    // Most pictures decode as 32-bit pixels of their header's size: the decoder then writes
    // straight into the caller's rows, which are put in order where they lie, instead of a
    // picture of its own that is converted and copied.
    uint8_t* rows = nullptr;
    size_t pitch = 0;
    QImage image;
    if (header.isValid() && !turned && byteOrderToRgba(produced)) {
        rows = target(header.width(), header.height(), pitch);
        if (!rows || pitch < size_t(header.width()) * 4)
            throw ImageFileError("invalid image pitch.");
        image = QImage(rows, header.width(), header.height(), qsizetype(pitch), produced);
    }
    if (!reader.read(&image) || image.isNull())
        throw ImageFileError("image file is corrupt: " + path + " (" + reader.errorString().toStdString() + ")");
    // A decoder that disagrees with its own header has read a damaged file (an orientation
    // tag may swap the sides).
    if (!header.isValid())
        PictureCost::check(path, std::min(image.width(), kImageMaxSide + 1), std::min(image.height(), kImageMaxSide + 1));
    if (image.width() > kImageMaxSide || image.height() > kImageMaxSide
        || (header.isValid() && header != image.size() && header.transposed() != image.size()))
        throw ImageFileError("image file is corrupt: " + path + " (size differs from the header)");
    if (rows && image.constBits() == rows && image.format() == produced && image.size() == header) {
        byteOrderToRgba(produced)(rows, header.width(), header.height(), pitch);
        if (shortFields)
            widenShortFields(rows, header.width(), header.height(), pitch, *shortFields);
        return;
    }
    // The decoder made a picture of its own: converted, then copied.
    image.convertTo(QImage::Format_RGBA8888);
    const int width = image.width(), height = image.height();
    const size_t row = size_t(width) * 4;
    if (!rows || image.size() != header) {
        rows = target(width, height, pitch);
        if (!rows || pitch < row)
            throw ImageFileError("invalid image pitch.");
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + pitch * y, image.constScanLine(y), row);
    if (shortFields)
        widenShortFields(rows, width, height, pitch, *shortFields);
}

DecodedImage ImageFile::read(const std::string& path)
{
    DecodedImage out;
    read(path, [&out](int width, int height, size_t& pitch) {
        out.width = width;
        out.height = height;
        pitch = size_t(width) * 4;
        out.rgba.resize(pitch * height);
        return out.rgba.data();
    });
    return out;
}

namespace {

// The pixels as the image the writer takes; a JPEG file holds no alpha.
QImage writerImage(const uint8_t* pixels, int width, int height, int stride, PixelLayout layout,
    ImageContainer container)
{
    static const QImage::Format formats[] = {QImage::Format_RGBA8888, QImage::Format_ARGB32, QImage::Format_RGB32};
    // QImage's 32-bit formats are B, G, R, A in memory on little-endian machines.
    QImage image(pixels, width, height, stride, formats[static_cast<int>(layout)]);
    if (container != ImageContainer::Png)
        image = image.convertToFormat(QImage::Format_RGB32);
    image.setDotsPerMeterX(kImageDotsPerMetre);
    image.setDotsPerMeterY(kImageDotsPerMetre);
    return image;
}

void encodeInto(QIODevice& device, const QImage& image, const std::string& path, ImageContainer container,
    int quality)
{
    QImageWriter writer(&device, containerName(container));
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        throw ImageFileError("image file cannot be written: " + path + " (" + writer.errorString().toStdString() + ")");
}

} // namespace

void ImageFile::write(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
    PixelLayout layout, ImageContainer container, int quality)
{
    const std::string bytes = encode(path, pixels, width, height, stride, layout, container, quality);
    QSaveFile file(toQString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw ImageFileError("image file cannot be created: " + path + " (" + file.errorString().toStdString() + ")");
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit()) {
        file.cancelWriting();
        throw ImageFileError("image file cannot be written: " + path + " (" + file.errorString().toStdString() + ")");
    }
}

std::string ImageFile::encode(const std::string& name, const uint8_t* pixels, int width, int height, int stride,
    PixelLayout layout, ImageContainer container, int quality)
{
    if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide)
        throw ImageFileError("image size out of range.");
    if (!pixels || stride < width * 4)
        throw ImageFileError("invalid image pitch.");
    if (container == ImageContainer::PngQuick)
        return encodeQuickPng(name, pixels, width, height, stride, layout);
    const QImage image = writerImage(pixels, width, height, stride, layout, container);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    encodeInto(buffer, image, name, container, quality);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace Platform
