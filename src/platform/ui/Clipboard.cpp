/*
 * Moves text and images between the program and the desktop clipboard through Qt. Each public
 * function first gets the clipboard from one helper, which yields null without a GUI application
 * or off its thread, and then returns false. Images are converted between Qt's top-down rows and
 * the forms the callers use, a bottom-up bitmap block going in and tightly packed B, G, R, A rows
 * coming out.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <cstdint>
#include <cstring>

namespace Platform {

namespace {

QClipboard* clipboard()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

// Copies the bytes because the block has no guaranteed alignment for T. It does no bounds check,
// so the caller must know that offset plus the size of T lies inside the block.
template <class T>
T readLittle(std::string_view block, size_t offset)
{
    T value;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value; // the host is little-endian like the block
}

} // namespace

bool clipboardAvailable()
{
    return clipboard() != nullptr;
}

bool clipboardHasText()
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    const QMimeData* data = board->mimeData();
    return data && data->hasText();
}

bool getClipboardText(std::u16string& text)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    const QMimeData* data = board->mimeData();
    if (!data || !data->hasText())
        return false;
    const QString value = data->text();
    text.assign(reinterpret_cast<const char16_t*>(value.utf16()), static_cast<size_t>(value.size()));
    return true;
}

bool setClipboardText(std::u16string_view text)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    board->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool setClipboardDib(std::string_view block)
{
    constexpr size_t kHeader = 40;
    // The size test must come first, as it makes the header reads here and below stay inside the
    // block.
    if (block.size() < kHeader || readLittle<uint32_t>(block, 0) != kHeader)
        return false;
    const int32_t width = readLittle<int32_t>(block, 4);
    const int32_t height = readLittle<int32_t>(block, 8);
    const uint16_t bits = readLittle<uint16_t>(block, 14);
    // Only positive heights pass, since the copy below assumes bottom-up rows. The limit of 16384
    // also bounds the pixel data to 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (bits != 24 && bits != 32))
        return false;
    const size_t pixelBytes = bits / 8u;
    // Rounds up to a multiple of 4: a row of 5 pixels at 24 bits has 15 bytes, and 15 + 3 = 18
    // with the low two bits cleared gives 16.
    const size_t rowBytes = (static_cast<size_t>(width) * pixelBytes + 3) & ~size_t(3);
    if (block.size() < kHeader + rowBytes * static_cast<size_t>(height))
        return false;

    QClipboard* board = clipboard();
    if (!board)
        return false;
    // 32 bits: B, G, R, A bytes, which is QImage's ARGB32 on little-endian hosts.
    QImage image(width, height, bits == 32 ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        return false;
    const size_t copyBytes = static_cast<size_t>(width) * pixelBytes;
    for (int32_t y = 0; y < height; ++y) {
        // The block's last row is the top of the picture: with height 3, y 0 reads row 2 and y 2
        // reads row 0.
        const char* row = block.data() + kHeader + rowBytes * static_cast<size_t>(height - 1 - y);
        std::memcpy(image.scanLine(y), row, copyBytes);
    }
    board->setImage(image);
    return true;
}

bool getClipboardImage(int& width, int& height, std::string& bgra)
{
    QClipboard* board = clipboard();
    if (!board || !board->mimeData() || !board->mimeData()->hasImage())
        return false;
    // ARGB32 lies in memory as B, G, R, A on little-endian hosts.
    const QImage image = board->image().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    width = image.width();
    height = image.height();
    // The result has no padding between rows, so each one is copied on its own at y times this
    // stride.
    const size_t row = static_cast<size_t>(width) * 4;
    bgra.assign(row * static_cast<size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        std::memcpy(bgra.data() + row * static_cast<size_t>(y), image.constScanLine(y), row);
    return true;
}

} // namespace Platform
