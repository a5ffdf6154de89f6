#pragma once
// The desktop clipboard, used from the main thread only.
#include <string>
#include <string_view>

namespace Platform {

// Whether the clipboard can be used now: a GUI application runs and the caller is its
// thread.
bool clipboardAvailable();
// Whether the clipboard offers text (false when it cannot be used).
bool clipboardHasText();
// The clipboard's text; false when it holds none or cannot be used.
bool getClipboardText(std::u16string& text);
bool setClipboardText(std::u16string_view text);
// Puts an image given as a device-independent bitmap block (a 40-byte header followed
// by bottom-up rows of 24 or 32 bits per pixel, each padded to 4 bytes). False when the
// block is malformed or the clipboard cannot be used.
bool setClipboardDib(std::string_view block);
// The clipboard's image as top-down rows of B, G, R, A bytes (width x 4 each); false when it
// holds no image or cannot be used.
bool getClipboardImage(int& width, int& height, std::string& bgra);

} // namespace Platform
