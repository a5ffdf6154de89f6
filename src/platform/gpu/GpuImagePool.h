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

} // namespace Platform
