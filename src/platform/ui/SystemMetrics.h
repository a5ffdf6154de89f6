#pragma once
// What the desktop tells about input timings, the screen, the display density and the
// machine's memory. Without a running GUI application (tests, tools) every value keeps
// its default.
#include <cstdint>

namespace Platform {

struct SystemMetrics {
    int32_t keyRepeatDelay = 500;    // ms before a held key repeats
    int32_t keyRepeatInterval = 100; // ms between repeats
    int32_t caretBlinkTime = 500;    // ms the caret stays shown (and hidden); 0: no blinking
    int32_t dragWidth = 6;
    int32_t dragHeight = 6;
    int32_t doubleClickTime = 500;   // ms
    int32_t screenWidth = 1920;      // device pixels of the primary screen
    int32_t screenHeight = 1080;
    int32_t systemDpi = 96;          // dots per inch of the primary screen
};

SystemMetrics querySystemMetrics();

// Installed memory in MB; false with errno set when the system does not say.
bool queryPhysicalMemory(int32_t& megabytes);

} // namespace Platform
