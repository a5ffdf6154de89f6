#pragma once
// The full-target quad the pixel-shader passes draw: vertex shader and buffer A (positions)
// and B (positions and texture coordinates, 28-byte vertices), four vertices as a strip.
// One per process, made on first use.
#include <cstdint>
#include <span>

#include "media/VertexShader.h"

namespace Media {

// A rectangle of a target's pixels: columns left to right - 1, rows top to bottom - 1.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
// Rectangles of a target of the size given.
struct PixelRegion {
    std::span<const PixelRect> rects;
    uint32_t targetWidth = 0, targetHeight = 0;
};

class ScreenQuad {
public:
    static ScreenQuad& shared();
    // Lets the shared quad go (before the device does).
    static void releaseShared();
    // Binds vertex shader A or B with its layout and draws the four vertices.
    void draw(bool textured);
    // The same over the region's rectangles only, each two triangles with the coordinates
    // of the full quad at its corners; the rest of the target is not drawn. Empty rectangles
    // are left out.
    void drawRects(bool textured, const PixelRegion& region);
    const VertexShader& vertexShader(bool textured) const { return textured ? shaderB : shaderA; }

private:
    ScreenQuad();
    VertexShader shaderA;
    VertexShader shaderB;
};

} // namespace Media
