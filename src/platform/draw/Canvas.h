#pragma once
// An image the draw layer paints into: premultiplied RGBA, either 16-bit float per channel
// (the GPU working format, uploaded as it is) or 8-bit (windows and small work images).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw/DrawTypes.h"

namespace Platform {

enum class CanvasFormat {
    Rgba16F,   // 8 bytes a pixel: half floats R, G, B, A, premultiplied
    Bgra8,     // 4 bytes a pixel: B, G, R, A in memory, premultiplied
};

class Canvas {
public:
    // The largest side a canvas may have, like the GPU images it feeds.
    static constexpr int kMaxSide = 16384;

    // Throws std::invalid_argument for a side below 1 or above kMaxSide, std::bad_alloc
    // when the memory is not there.
    Canvas(int width, int height, CanvasFormat format = CanvasFormat::Rgba16F);
    ~Canvas();
    // A cleared canvas on memory mapped for it alone and given back to the system when it
    // goes: for large pictures that pools keep and let go, whose memory must not stay behind
    // in the heap. Throws as the constructor does.
    static Canvas mapped(int width, int height, CanvasFormat format);
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas& other);
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;

    int width() const;
    int height() const;
    CanvasFormat format() const;
    size_t bytesPerLine() const;
    const uint8_t* bits() const;
    uint8_t* bits();

    void clear(const DrawColor& color);
    // The premultiplied colour at a pixel (0 outside).
    DrawColor pixel(int x, int y) const;
    // A new canvas of the given part (clipped to this one; at least 1 x 1).
    Canvas copy(int x, int y, int width, int height) const;
    // Copies a part of another canvas to (x, y), replacing the pixels.
    void copyFrom(const Canvas& source, int sourceX, int sourceY, int width, int height, int x, int y);
    // Sum of the alpha of every pixel (coverage), for checks and measuring.
    double alphaSum() const;
    // Writes a PNG (8-bit); false when it cannot.
    bool savePng(const std::string& path) const;

    struct Impl;
    Impl& impl() { return *d; }
    const Impl& impl() const { return *d; }

private:
    Canvas();
    std::unique_ptr<Impl> d;
};

} // namespace Platform
