/*
 * Runs a loaded pixel shader over a whole target or over rectangles of it. Loading creates the
 * module and inspects its input signature once, storing a draw function that fits; drawing then
 * only calls that function. The public passes differ just in the target, inputs, constants and
 * blend state they hand to runPass, which does the binding, the draw and the unbinding under the
 * context lock. A shader has to be loaded before its passes, since the initial draw function draws
 * nothing.
 */
#include "media/PixelShader.h"


#include <cstring>

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ScreenQuad.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"

namespace Media {
namespace {

// Compared character by character, as the names are written.
bool isFloatInput(const Platform::GpuShaderInput& input, const char* prefix)
{
    // A prefix match, so a semantic with an index passes as well: "TEXCOORD0" satisfies
    // "TEXCOORD". Case matters: "sv_position" fails against "SV_Position".
    return input.semantic.compare(0, std::strlen(prefix), prefix) == 0
        && input.type == Platform::GpuComponentType::Float;
}

} // namespace

// Exactly one of the two pointers is set. runPass tests resource first and otherwise dereferences
// render without a check.
struct PixelShader::Target {
    ResourceBuffer* resource = nullptr;
    RenderBuffer* render = nullptr;
};

void PixelShader::compile(std::string_view sourceName, std::string_view text, std::string_view entryPoint,
    const std::string& includeFolder)
{
    compileAs(sourceName, text, entryPoint, "ps_5_0", includeFolder);
}

void PixelShader::loadFromMemory(const void* bytes, size_t size)
{
    // The old module is let go before the new one is made, and the signature is read only after
    // that, because setupDrawFunction works from the module now held.
    shader.reset();
    shader = createModule(bytes, size, "Direct3D.device->CreatePixelShader", "Media::PixelShader::loadFromMemory");
    setupDrawFunction();
}

void PixelShader::setupDrawFunction()
{
    // Without a module there is no signature to read, so drawKind and drawFunction stay as they
    // are.
    if (!shader)
        return;
    const auto inputs = shader->inputs();
    bool textured = false;
    if (inputs.size() == 1 && isFloatInput(inputs[0], "SV_Position"))
        textured = false;
    else if (inputs.size() == 2 && isFloatInput(inputs[0], "SV_Position") && isFloatInput(inputs[1], "TEXCOORD"))
        textured = true;
    else
        return; // drawn through vertex lists, which bind it themselves
    drawKind = textured ? DrawKind::Textured : DrawKind::Position;
    // Only the flag is captured; the shader arrives as an argument, so the stored function holds
    // no pointer to its owner.
    drawFunction = [textured](PixelShader& self, const Platform::GpuBlendState* blend, const float* factor,
                       const PixelRegion* region) {
        auto& service = *self.direct3D;
        service.bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
        // A null blend selects entry 4 of the shared list, so callers without a wish of their own
        // still get a defined state. The factor is passed on unchanged and may be null.
        service.bindBlendState(blend ? blend : Shader::BlendStateList::shared()[4].createResource(), factor);
        service.bindPixelShader(&self);
        if (region)
            ScreenQuad::shared().drawRects(textured, *region);
        else
            ScreenQuad::shared().draw(textured);
    };
}

// Binds neither target nor textures nor constants and takes no lock; the caller has to set these
// up first. runPass is the complete form.
void PixelShader::draw(const Platform::GpuBlendState* blend, const float* blendFactor)
{
    drawFunction(*this, blend, blendFactor, nullptr);
}

void PixelShader::runPass(const Target& target, Platform::GpuImage* input0, Platform::GpuImage* input1,
    const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend, const float* factor,
    const PixelRegion* region)
{
    auto& context = direct3D->context();
    // Held until the function returns, so that binding, drawing and unbinding stay together for
    // everyone who takes the same lock.
    auto lock = context.lock();
    // Null constants leave slot 0 as it was, so a shader that reads constants needs them passed
    // here.
    if (constants)
        context.setConstantBuffer(0, &constants->get());
    if (target.resource)
        direct3D->setRenderTarget(*target.resource);
    else
        direct3D->setRenderBufferTarget(*target.render);
    // The index is the texture slot, so a null input0 with a set input1 binds slot 1 alone and
    // does not shift it down.
    Platform::GpuImage* inputs[2] = {input0, input1};
    for (uint32_t slot = 0; slot < 2; ++slot)
        if (inputs[slot])
            context.setTexture(slot, inputs[slot]);
    drawFunction(*this, blend, factor, region);
    // Clears just the slots set above, so that these images can become targets later without still
    // being bound for reading.
    for (uint32_t slot = 0; slot < 2; ++slot)
        if (inputs[slot])
            context.setTexture(slot, nullptr);
    // Releases the target for the same reason: the next pass may sample it.
    context.setRenderTarget(nullptr);
}

void PixelShader::drawNoInput(ResourceBuffer& target, const ConstantBufferCommon* constants,
    const Platform::GpuBlendState* blend)
{
    runPass({&target, nullptr}, nullptr, nullptr, constants, blend, nullptr);
}

void PixelShader::drawFromResource(ResourceBuffer& target, ResourceBuffer& input, const Platform::GpuBlendState* blend)
{
    input.createShaderResourceView();
    runPass({&target, nullptr}, input.getTexture(), nullptr, nullptr, blend, nullptr);
}

void PixelShader::drawFromResourceWithConstants(ResourceBuffer& target, ResourceBuffer& input,
    const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend)
{
    input.createShaderResourceView();
    runPass({&target, nullptr}, input.getTexture(), nullptr, constants, blend, nullptr);
}

void PixelShader::drawTwoInputs(ResourceBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
    const Platform::GpuBlendState* blend)
{
    runPass({&target, nullptr}, input0.getTexture(), input1.getTexture(), nullptr, blend, nullptr);
}

void PixelShader::drawOver(ResourceBuffer& target, ResourceBuffer* input0, ResourceBuffer* input1,
    std::span<const PixelRect> rects, const Platform::GpuBlendState* blend)
{
    // Stays false for an empty span and for one holding only empty rectangles; both return before
    // any state is touched.
    bool any = false;
    for (const PixelRect& r : rects)
        any = any || !r.empty();
    if (!any)
        return;
    if (input0)
        input0->createShaderResourceView();
    // Carries the target's size along with the rectangles. It lives on this stack frame, which is
    // enough because runPass draws before it returns.
    const PixelRegion region{rects, target.getWidth(), target.getHeight()};
    runPass({&target, nullptr}, input0 ? input0->getTexture() : nullptr, input1 ? input1->getTexture() : nullptr,
        nullptr, blend, nullptr, &region);
}

void PixelShader::drawFromRenderBuffer(ResourceBuffer& target, RenderBuffer& input)
{
    // The view is null for a multisampled or not yet created input, and slot 0 is then left
    // unbound, so pass a created, single-sampled buffer.
    runPass({&target, nullptr}, input.createShaderResourceView(), nullptr, nullptr, nullptr, nullptr);
}

void PixelShader::drawToRenderBuffer(RenderBuffer& target, ResourceBuffer& input)
{
    runPass({nullptr, &target}, input.getTexture(), nullptr, nullptr, nullptr, nullptr);
}

void PixelShader::drawResourceToRenderBuffer(RenderBuffer& target, ResourceBuffer& input,
    const Platform::GpuBlendState* blend, const float* blendFactor)
{
    runPass({nullptr, &target}, input.getTexture(), nullptr, nullptr, blend, blendFactor);
}

void PixelShader::drawToRenderBufferWithConstants(RenderBuffer& target, ResourceBuffer& input,
    const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend)
{
    runPass({nullptr, &target}, input.getTexture(), nullptr, constants, blend, nullptr);
}

void PixelShader::drawTwoInputsToRenderBuffer(RenderBuffer& target, ResourceBuffer& input0, ResourceBuffer& input1,
    const Platform::GpuBlendState* blend)
{
    runPass({nullptr, &target}, input0.getTexture(), input1.getTexture(), nullptr, blend, nullptr);
}

void PixelShader::drawTwoInputsToRenderBufferWithConstants(RenderBuffer& target, ResourceBuffer& input0,
    ResourceBuffer& input1, const ConstantBufferCommon* constants, const Platform::GpuBlendState* blend)
{
    runPass({nullptr, &target}, input0.getTexture(), input1.getTexture(), constants, blend, nullptr);
}

void PixelShader::drawFromView(RenderBuffer& target, Platform::GpuImage* view, const Platform::GpuBlendState* blend)
{
    runPass({nullptr, &target}, view, nullptr, nullptr, blend, nullptr);
}

} // namespace Media
