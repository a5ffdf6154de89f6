#pragma once
// The full-target quad the pixel-shader passes draw: vertex shader and buffer A (positions)
// and B (positions and texture coordinates, 28-byte vertices), four vertices as a strip.
// One per process, made on first use.
#include "media/VertexShader.h"

namespace Media {

class ScreenQuad {
public:
    static ScreenQuad& shared();
    // Lets the shared quad go (before the device does).
    static void releaseShared();
    // Binds vertex shader A or B with its layout and draws the four vertices.
    void draw(bool textured);
    const VertexShader& vertexShader(bool textured) const { return textured ? shaderB : shaderA; }

private:
    ScreenQuad();
    VertexShader shaderA;
    VertexShader shaderB;
};

} // namespace Media
