#pragma once
// A full-picture pass kept to one rectangle of its target: a pixel shader that reads only
// the pixel position, drawn over the rectangle alone. Passes whose work lies in a small part
// of the frame (a camera scope's lit objects, a bloom's bright part, a shadow map's drawn
// texels) leave the rest of the picture untouched at no cost.
#include "media/RenderBuffer.h"

namespace Platform {
class GpuBlendState;
class GpuImage;
}
namespace Media {
class PixelShader;
class ResourceBuffer;
}

namespace Effect::RectanglePass {

using Extent = Media::RenderBuffer::Extent;

// The shader over the area of the target (width x height pixels), reading the input at
// slot 0, with the blend and its factor (none: the factor stays as it was).
void draw(Media::PixelShader& shader, Platform::GpuImage& target, uint32_t width, uint32_t height,
    Platform::GpuImage& input, const Extent& area, const Platform::GpuBlendState* blend,
    const float* factor = nullptr);
void draw(Media::PixelShader& shader, Platform::GpuImage& target, uint32_t width, uint32_t height,
    Media::ResourceBuffer& input, const Extent& area, const Platform::GpuBlendState* blend,
    const float* factor = nullptr);
void draw(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input, const Extent& area,
    const Platform::GpuBlendState* blend, const float* factor = nullptr);

// The extent grown by the margins each way, within a picture of that size.
Extent grown(const Extent& e, int32_t x, int32_t y, uint32_t width, uint32_t height);

} // namespace Effect::RectanglePass
