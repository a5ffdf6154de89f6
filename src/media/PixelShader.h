#pragma once
// A pixel shader and the one way it is run over a whole image. Its input signature, read
// when it is loaded, picks the draw: a full-target quad without texture coordinates (the
// pixel position alone) or with them (the position and TEXCOORD). The pass family binds a
// target, inputs and constants, draws and unbinds again, so the output can be the next
// pass's input.
#include <functional>

#include "media/ConstantBufferCommon.h"
#include <string>

#include "media/ScreenQuad.h"
#include "media/ShaderBase.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class PixelShader : public ShaderBase {
public:
    // The draw over a region of the target, or over the whole of it (region null).
    using DrawFunction
        = std::function<void(PixelShader&, const Platform::GpuBlendState*, const float*, const PixelRegion*)>;
    enum class DrawKind { None, Position, Textured };

    void loadFromMemory(const void* bytes, size_t size);
    // Compiles HLSL text (target ps_5_0) and loads the result.
    void compile(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
        const std::string& includeFolder = {});
    // Chooses the draw from the inputs; an unusual signature keeps the draw that does nothing.
    void setupDrawFunction();
    DrawKind getDrawKind() const { return drawKind; }

    // The pass family: target, inputs (slots t0, t1), constants (b0), blend state and factor.
    void drawNoInput(ResourceBuffer& target, const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend);
    void drawFromResource(ResourceBuffer& target, ResourceBuffer& input, const Platform::GpuBlendState* blend);
    void drawFromResourceWithConstants(ResourceBuffer& target, ResourceBuffer& input,
        const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend);
    void drawTwoInputs(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
        const Platform::GpuBlendState* blend);
    // The same passes over rectangles of the target only (none: nothing is drawn); the rest
    // of the target keeps what it holds. Either input may be null.
    void drawOver(ResourceBuffer& target, ResourceBuffer* input0, ResourceBuffer* input1,
        std::span<const PixelRect> rects, const Platform::GpuBlendState* blend);
    void drawFromRenderBuffer(ResourceBuffer& target, RenderBuffer& input);
    void drawToRenderBuffer(RenderBuffer& target, ResourceBuffer& input);
    void drawResourceToRenderBuffer(RenderBuffer& target, ResourceBuffer& input, const Platform::GpuBlendState* blend,
        const float* blendFactor);
    void drawToRenderBufferWithConstants(RenderBuffer& target, ResourceBuffer& input,
        const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend);
    void drawTwoInputsToRenderBuffer(RenderBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
        const Platform::GpuBlendState* blend);
    void drawTwoInputsToRenderBufferWithConstants(RenderBuffer& target, ResourceBuffer& input0,
        ResourceBuffer& input1, const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend);
    void drawFromView(RenderBuffer& target, Platform::GpuImage* view, const Platform::GpuBlendState* blend);

    // The draw itself (binds quad, states and this shader, then draws).
    void draw(const Platform::GpuBlendState* blend, const float* blendFactor);

private:
    void load(const void* bytes, size_t size) override { loadFromMemory(bytes, size); }
    struct Target;
    void runPass(const Target& target, Platform::GpuImage* input0, Platform::GpuImage* input1,
        const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend, const float* factor,
        const PixelRegion* region = nullptr);

    DrawFunction drawFunction = [](PixelShader&, const Platform::GpuBlendState*, const float*, const PixelRegion*) {};
    DrawKind drawKind = DrawKind::None;
};

} // namespace Media
