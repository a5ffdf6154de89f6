#pragma once
// 8-bit straight-alpha pixels to and from the working format (RGBA 16-bit float,
// premultiplied) on the CPU, row by row, with the arithmetic of the image set's premultiply
// and straighten passes as the GPU runs them. A picture crossing to or from the GPU is
// converted where it lies in staging memory, with no full-frame draw and no extra copy.
#include <cstddef>
#include <cstdint>

#include "media/YUVformat.h"

namespace Platform {
class Canvas;
class GpuContext;
class GpuImage;
} // namespace Platform

namespace Media::PixelTransfer {

// Channel order of the 8-bit side: format 28 (RGBA) or 87 (BGRA).
enum class Order { kRGBA, kBGRA };
inline Order orderOf(int32_t format) { return format == 87 ? Order::kBGRA : Order::kRGBA; }

// Who converts: helper threads may share a large picture's rows, but memory that belongs to
// a plugin is touched only by the calling thread, inside the plugin's fault guard (a bad
// pointer must fail the plugin, not end the program on a helper thread).
enum class Threads { kHelpers, kCallerOnly };

// The image, single-sampled in the working format, as straight 8-bit rows pitch apart.
void readStraight(Platform::GpuContext& context, Platform::GpuImage& image, Order order, void* pixels, size_t pitch,
    Threads threads = Threads::kHelpers);
// The image, single-sampled in the working format, as the screen shows it (ImageConvert's
// workingToScreen): 8-bit B, G, R and an opaque alpha, rows pitch apart.
void readScreen(Platform::GpuContext& context, Platform::GpuImage& image, uint8_t* pixels, size_t pitch);
// The same into picture (of the image's size), reduced into reduced as Platform::reduceCanvasInto
// does while its rows are made, so the rows are read once for both.
void readScreenReduced(Platform::GpuContext& context, Platform::GpuImage& image, Platform::Canvas& picture,
    Platform::Canvas& reduced);
// The image, single-sampled in the working format, as the opaque read-back pass stores format
// 88 (ImageConvert's workingToBgrx): 8-bit B, G, R and a zero fourth byte, rows pitch apart.
void readOpaque(Platform::GpuContext& context, Platform::GpuImage& image, void* pixels, size_t pitch,
    Threads threads = Threads::kHelpers);
// Replaces every pixel of the image (single-sampled, working format) with the straight 8-bit
// rows (pitch apart, of the image's size) premultiplied.
void writePremultiplied(Platform::GpuContext& context, Platform::GpuImage& image, const void* pixels, size_t pitch,
    Order order, Threads threads = Threads::kHelpers);

// Rows of width straight 8-bit pixels to premultiplied half-float RGBA.
void premultiplyRows(const uint8_t* source, size_t sourcePitch, Order order, uint8_t* target, size_t targetPitch,
    uint32_t width, uint32_t height, Threads threads = Threads::kHelpers);
// Rows of width premultiplied half-float RGBA to straight 8-bit pixels; a texel whose alpha
// is not above 0 becomes 0, NaN channels 0, others clamped to 0..255.
void straightenRows(const uint8_t* source, size_t sourcePitch, uint8_t* target, size_t targetPitch, Order order,
    uint32_t width, uint32_t height, Threads threads = Threads::kHelpers);

// YUY2 rows (pairs of pixels as Y0, Cb, Y1, Cr bytes, pitch apart) through the colour block
// into the working format, with the arithmetic and rounding of the GPU's YUY2 pass: each
// pixel's (Cb, Y, Cr, 1) / 255 plus the offset, times the block's matrix.
void yuy2Rows(const uint8_t* source, size_t sourcePitch, const YUVformat::Block& block, uint8_t* target,
    size_t targetPitch, uint32_t width, uint32_t height, Threads threads = Threads::kHelpers);
// Replaces every pixel of the image (single-sampled, working format) with the YUY2 rows
// converted through the block.
void writeYuy2(Platform::GpuContext& context, Platform::GpuImage& image, const void* pixels, size_t pitch,
    const YUVformat::Block& block, Threads threads = Threads::kHelpers);

} // namespace Media::PixelTransfer
