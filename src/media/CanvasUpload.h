#pragma once
// Pictures drawn on the CPU (text, figures, SVG) go into GPU buffers: the buffer's format
// decides the canvas format drawn into, and the drawn canvas is uploaded whole.
#include <memory>

#include "media/ResourceBuffer.h"
#include "platform/draw/Canvas.h"

namespace Media {

class CanvasUpload {
public:
    // Half-float RGBA for the working format (10), 8-bit for 28, 87 and the mask format
    // (65, alpha only); throws for a format nothing can be drawn in.
    static Platform::CanvasFormat canvasFormatFor(int format);
    // A canvas of the buffer's size and matching format, transparent.
    static Platform::Canvas makeCanvas(const ResourceBuffer& buffer);
    // Replaces the buffer's pixels with the canvas (same size), under the 2D draw lock.
    static void upload(const Platform::Canvas& canvas, ResourceBuffer& buffer);
    // A new buffer of the canvas's size in the format, holding the canvas.
    static std::unique_ptr<ResourceBuffer> createBuffer(const Platform::Canvas& canvas, int format);
};

} // namespace Media
