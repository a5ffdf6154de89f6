/*
 * Moves text and images between the program and the platform clipboard. Both setters run their
 * work through one wrapper that shows a failure to the user and returns false, while reading fails
 * quietly. Images are first turned into a device-independent bitmap in memory, so the clipboard is
 * handed a complete block or nothing.
 */
#include "system/Clipboard.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/ui/Clipboard.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"

namespace System {

namespace {

constexpr int32_t kFormatBgra = 87;
constexpr int32_t kFormatBgrx = 88;
// Keeps the sizes within 32 bits: the largest image takes 16384 * 16384 * 4 = 1073741824 bytes.
constexpr int32_t kMaxSide = 16384;
constexpr size_t kHeaderSize = 40;

// Writes the lowest byte first whatever the machine's byte order, so 40 becomes 28 00 00 00 in
// hexadecimal. The block must already reach offset + 4.
void putLittle(std::string& block, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putLittle16(std::string& block, size_t offset, uint16_t value)
{
    block[offset] = static_cast<char>(value & 0xFF);
    block[offset + 1] = static_cast<char>(value >> 8);
}

// The clipboard could not be opened for us (no desktop, or not the main thread).
void openClipboard()
{
    if (!Platform::clipboardAvailable())
        throw Exception::makeLastError("OpenClipboard", "System::Clipboard::Clipboard", EBUSY);
}

// Writing failures reach the user at once; the caller goes on.
template <class Write>
bool write(const char* place, Write&& body)
{
    try {
        openClipboard();
        // The inner try turns memory running out in body into an exception that names the place;
        // it is thrown within the outer try.
        try {
            body();
        } catch (const std::bad_alloc&) {
            throw Exception::makeLastError("GlobalAlloc", place, ENOMEM);
        }
        return true;
    } catch (const std::exception& e) {
        showExceptionBox(e.what());
        return false;
    }
}

} // namespace

bool Clipboard::getText(std::u16string& text)
{
    if (!Platform::clipboardHasText())
        return false;
    try {
        openClipboard();
        std::u16string value;
        if (!Platform::getClipboardText(value))
            throw Exception::makeLastError("GetClipboardData", "System::Clipboard::getText", ENODATA);
        // Cuts at the first null character; without one, find gives npos and the whole text is
        // taken. The caller's string is assigned only here, so it is unchanged whenever false is
        // returned.
        text = value.substr(0, value.find(u'\0'));
        return true;
    } catch (const std::exception&) {
        // Logged by the exception's builder.
        return false;
    }
}

bool Clipboard::setText(const std::u16string& text)
{
    return write("System::Clipboard::setText", [&] {
        if (!Platform::setClipboardText(text))
            throw Exception::makeLastError("SetClipboardData", "System::Clipboard::setText", EIO);
    });
}

bool Clipboard::setImage(const Image& image)
{
    return write("System::Clipboard::setImage", [&] {
        // Built inside the wrapper, so an invalid image is reported like a clipboard failure.
        const std::string block = makeDib(image);
        if (!Platform::setClipboardDib(block))
            throw Exception::makeLastError("SetClipboardData", "System::Clipboard::setImage", EIO);
    });
}

std::string Clipboard::makeDib(const Image& image)
{
    // The pitch test also turns away negative pitches, and it ensures that a row holds the width *
    // 4 bytes read from it below.
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide
        || !image.pixels || (image.format != kFormatBgra && image.format != kFormatBgrx)
        || image.pitch < static_cast<ptrdiff_t>(image.width) * 4)
        throw Exception::makeFormat("System::Clipboard::makeDib", "invalid image.",
            "width=%d height=%d format=%d", image.width, image.height, image.format);

    const bool alpha = image.format == kFormatBgra;
    const size_t pixelBytes = alpha ? 4 : 3;
    // Bitmap rows end on a multiple of 4 bytes: 5 pixels of 3 bytes are 15, rounded up to 16. Rows
    // with alpha are multiples already.
    const size_t rowBytes = (static_cast<size_t>(image.width) * pixelBytes + 3) & ~size_t(3);
    const size_t imageBytes = rowBytes * static_cast<size_t>(image.height);

    // Filled with zeros, so row padding and header fields not set below need no writing.
    std::string block(kHeaderSize + imageBytes, '\0');
    putLittle(block, 0, kHeaderSize);
    putLittle(block, 4, static_cast<uint32_t>(image.width));
    putLittle(block, 8, static_cast<uint32_t>(image.height)); // positive: bottom-up rows
    putLittle16(block, 12, 1);                                 // planes
    putLittle16(block, 14, alpha ? 32 : 24);
    putLittle(block, 16, 0);                                   // uncompressed
    putLittle(block, 20, static_cast<uint32_t>(imageBytes));
    // Resolution and colour counts stay 0.

    for (int32_t y = 0; y < image.height; ++y) {
        // The source is read from its last row upwards: with a height of 3, target row 0 takes
        // source row 2.
        const uint8_t* source = image.pixels + image.pitch * (image.height - 1 - y);
        char* target = block.data() + kHeaderSize + rowBytes * static_cast<size_t>(y);
        if (alpha) {
            std::memcpy(target, source, static_cast<size_t>(image.width) * 4);
        } else {
            // Copies the first three bytes of each pixel and drops the fourth, as the 24-bit form
            // has no room for it.
            for (int32_t x = 0; x < image.width; ++x)
                std::memcpy(target + x * 3, source + x * 4, 3);
        }
    }
    return block;
}

} // namespace System
