#pragma once
// Pixel access of scripts: single pixels of the object image or the frame, read through a
// CPU copy kept for the run (8-bit straight B, G, R, A) and written one compute dispatch
// each; and whole blocks of 8-bit straight pixels in and out of named buffers. Images on
// the GPU hold premultiplied half floats; blocks are converted on the CPU as they cross
// (the frame, when it is multisampled or not in the working format, through a GPU pass).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "script/ScriptBufferHost.h"

namespace Plugin::ScriptPixel {

constexpr int kFormatRgba = 28;
constexpr int kFormatBgra = 87;

// The width and height of the get or put target (0, 0 without an image).
std::pair<uint32_t, uint32_t> getTargetSize(ScriptBufferHost& host, bool put);
// The pixel at (x, y), each clamped into the get target, as B | G << 8 | R << 16 | A << 24;
// nothing when the target has no image.
std::optional<uint32_t> getPixel(ScriptBufferHost& host, int64_t x, int64_t y);
// Writes the straight colour (not clamped) at (x, y) of the put target with the blend mode.
void putPixel(ScriptBufferHost& host, int32_t x, int32_t y, const std::array<float, 4>& straight);
// Copies the get target's pixel at (sx, sy) into the put target at (dx, dy) with the blend mode.
void copyPixel(ScriptBufferHost& host, int32_t dx, int32_t dy, int32_t sx, int32_t sy);

// The "yc" form of a pixel: Y, Cb, Cr and alpha in the YC48 scale.
std::array<int32_t, 4> toYC(uint32_t pixel);
// A "yc" value as a straight colour in 0..1 (not clamped).
std::array<float, 4> fromYC(int64_t y, int64_t cb, int64_t cr, int64_t alpha);

// 28 for none or "rgba", 87 for "bgra"; any other name logs "invalid format type. name=%s"
// and gives 0.
int getPixelFormat(ScriptBufferHost& host, const std::optional<std::string_view>& name);
// The named image as width x height x 4 bytes of the format into the memory allocate gives;
// nothing when the name does not resolve or the image is empty.
std::optional<std::pair<uint32_t, uint32_t>> getPixelData(ScriptBufferHost& host, std::string_view name, int format,
    const std::function<void*(size_t bytes)>& allocate);
// Writes a block into the named image, made or replaced at width x height where the name
// allows. The block must hold width x height x 4 bytes ("invalid userdata" otherwise) and
// each side must be 1 to 16384.
void putPixelData(ScriptBufferHost& host, std::string_view name, const void* data, size_t bytes, int64_t width,
    int64_t height, int format);

} // namespace Plugin::ScriptPixel
