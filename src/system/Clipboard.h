#pragma once
// Text and images on the desktop clipboard, main thread only. Reading failures give false
// (logged); writing failures are shown to the user in the exception box and give false.
#include <cstddef>
#include <cstdint>
#include <string>

namespace System {

class Clipboard {
public:
    // An image of 8-bit pixels in memory, rows from the top: format 87 (B, G, R, A bytes) or
    // 88 (B, G, R and a padding byte).
    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        int32_t format = 87;
        const uint8_t* pixels = nullptr;
        ptrdiff_t pitch = 0; // bytes from one row to the next
    };

    // True with the clipboard's text, up to its first NUL; false when it holds no text or
    // cannot be read.
    static bool getText(std::u16string& text);
    static bool setText(const std::u16string& text);
    static bool setImage(const Image& image);

    // The device-independent bitmap block of an image: a 40-byte header (height positive,
    // so rows run bottom-up; 32 bits per pixel for format 87, else 24; no compression)
    // followed by the rows, each padded to a multiple of 4 bytes. Throws on an image that
    // cannot be converted.
    static std::string makeDib(const Image& image);
};

} // namespace System
