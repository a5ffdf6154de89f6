#pragma once
// The process device's pool of released images, kept for the next image of the same shape.

#include <cstdint>

namespace Platform {

// Lets go of every image kept for reuse: after work that held many pictures at once (an
// export), the idle program would otherwise keep their memory until it ends. Nothing
// without a device.
void releasePooledImages();
// The bytes of the images kept for reuse now; 0 without a device.
uint64_t pooledImageBytes();

// Makes images of the shape until the pool keeps count of them, their memory touched: work
// about to draw many such images at once (a playback's first frames) then takes images whose
// pages exist rather than faulting fresh memory in while it draws. While their pages are being
// made, an image of the shape asked for takes the first one pooled (made here, or let go by its
// holder) rather than making its own beside them. Within the pool's limit; nothing without a
// device.
void preparePooledImages(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples,
    uint32_t count);

} // namespace Platform
