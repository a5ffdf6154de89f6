#pragma once
// The part of an object's drawing context that the media layer draws through. The render
// engine's section derives from it: it owns the frame target, the object's transform and
// the output effect, and outputVideo puts the picture (or the pending mesh textured with
// it) into the frame with the scale, opacity and sampler held here.
#include <array>
#include <cstdint>
#include <memory>

namespace Platform {
class GpuSampler;
}

namespace Media {

class ResourceBuffer;
class VertexList;

// A layer's offset in pixels and the matrix (4 x 4, row by row, for row vectors) that moves
// clip-space coordinates by it; the drawing multiplies it in after the projection.
class LayerMatrix {
public:
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t x = 0;
    int32_t y = 0;
};

// A layer's volume and balance as a left and a right gain.
struct Volume {
    float left = 1.0f;
    float right = 1.0f;
};

class RenderSectionBase {
public:
    virtual ~RenderSectionBase() = default;

    // Draws the image, or the pending mesh textured with it (image may be null for a
    // coloured mesh), into the frame target.
    virtual void outputVideo(ResourceBuffer* image) = 0;

    std::shared_ptr<VertexList> mesh;        // the pending mesh; empty for the object's own quad
    Platform::GpuSampler* sampler = nullptr; // none: the default choice
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    float opacity = 1.0f;
};

} // namespace Media
