/*
 * Runs a pixel shader over one rectangle of a target by drawing four corners as a strip. The
 * overloads taking resource buffers create the views they need and pass on to the one taking plain
 * images, which does the drawing; a missing texture or an empty area ends the call without a draw.
 * Constant buffers and textures in other slots are the caller's to bind beforehand.
 */
#include "effect/object/RectanglePass.h"

#include <algorithm>

#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "media/ScreenQuad.h"
#include "shader/RasterizerStateList.h"

namespace Effect::RectanglePass {

void draw(Media::PixelShader& shader, Platform::GpuImage& target, uint32_t width, uint32_t height,
    Platform::GpuImage& input, const Extent& area, const Platform::GpuBlendState* blend, const float* factor)
{
    if (area.empty() || width == 0 || height == 0)
        return;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = d3d.context();
    // Held to the end, so that no other thread taking this lock changes the bindings between setup
    // and draw.
    auto lock = context.lock();
    context.setRenderTarget(&target);
    context.setTexture(0, &input);
    d3d.bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
    d3d.bindBlendState(blend, factor);
    d3d.bindPixelShader(&shader);
    d3d.bindVertexShader(&Media::ScreenQuad::shared().vertexShader(false));
    const float w = float(width), h = float(height);
    // Pixels become clip coordinates, with y flipped: in a 1920 x 1080 target, left 480 gives -0.5
    // and top 270 gives 0.5.
    const float left = 2.0f * float(area.left) / w - 1.0f, right = 2.0f * float(area.right) / w - 1.0f;
    const float top = 1.0f - 2.0f * float(area.top) / h, bottom = 1.0f - 2.0f * float(area.bottom) / h;
    // In the screen quad's order: bottom-left, bottom-right, top-left, top-right.
    const float corners[4][3] = {{left, bottom, 0}, {right, bottom, 0}, {left, top, 0}, {right, top, 0}};
    context.setVertices(corners, 4, sizeof corners[0], Platform::GpuTopology::TriangleStrip);
    context.draw(4, 0);
    // Unbound so that a later pass can read this target or draw into this input; Direct3D does not
    // allow an image to be both at once.
    context.setTexture(0, nullptr);
    context.setRenderTarget(nullptr);
}

void draw(Media::PixelShader& shader, Platform::GpuImage& target, uint32_t width, uint32_t height,
    Media::ResourceBuffer& input, const Extent& area, const Platform::GpuBlendState* blend, const float* factor)
{
    input.createShaderResourceView();
    if (input.getTexture())
        draw(shader, target, width, height, *input.getTexture(), area, blend, factor);
}

void draw(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input, const Extent& area,
    const Platform::GpuBlendState* blend, const float* factor)
{
    if (!target.getTexture())
        return;
    target.createRenderTargetView();
    draw(shader, *target.getTexture(), target.getWidth(), target.getHeight(), input, area, blend, factor);
}

Extent grown(const Extent& e, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    // With margin 10 in a picture 100 wide, 5 to 95 becomes 0 to 100.
    return {std::max(e.left - x, 0), std::max(e.top - y, 0), std::min(e.right + x, int32_t(width)),
        std::min(e.bottom + y, int32_t(height))};
}

} // namespace Effect::RectanglePass
