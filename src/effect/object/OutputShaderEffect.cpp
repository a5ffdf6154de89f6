#include "effect/object/OutputShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"

namespace Effect {

namespace {

// Entries of the state tables the drawing binds.
constexpr int kSamplerBorder = 0;  // transparent outside the image
constexpr int kSamplerClamp = 1;   // edges repeated (meshes)
constexpr int kRasterSolid = 0;
constexpr int kRasterCullBack = 1;
// The pixel-exact shaders of the image set: plain, and composed by blend mode.
constexpr size_t kPixelExact = 10;
constexpr size_t kPixelExactBlend = 25;
// Storage slots of the camera scope: depth A, colour, depth B, then normals A and B.
constexpr uint32_t kScopeBuffers = 3;
constexpr uint32_t kLitScopeBuffers = 5;

void writeMatrix(float out[16], const Render::RowMatrix& m)
{
    const auto rows = m.rows();
    std::memcpy(out, rows.data(), sizeof(float) * 16);
}

// The projection handed to the shaders: transpose(world x viewProjection).
void writeProjection(OutputShaderEffect::ObjectConstants& c, const Render::RowMatrix& worldViewProjection)
{
    writeMatrix(c.projection, worldViewProjection.transposed());
}

OutputShaderEffect::ObjectConstants freshConstants()
{
    OutputShaderEffect::ObjectConstants c{};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(c.projection, identity, sizeof identity);
    std::memcpy(c.normalWorld, identity, sizeof identity);
    return c;
}

// A picture with pixels to bind (an image of no pixels stands for "no image" under a mesh).
bool hasPixels(const Media::ResourceBuffer* image)
{
    return image && image->getWidth() > 0 && image->getHeight() > 0 && image->getTexture();
}

} // namespace

OutputShaderEffect::Services& OutputShaderEffect::services()
{
    if (!held.d3d) {
        auto& resources = Resource::ResourceService::Get();
        held.samplers = &resources.samplerStates();
        held.blends = &resources.blendStates();
        held.rasterizers = &resources.rasterizerStates();
        held.shaders = &resources.shaders();
        held.d3d = &Media::Direct3DService::Get();
    }
    return held;
}

int32_t OutputShaderEffect::objectBlendMode(int32_t mode)
{
    if (mode >= kFirstScriptBlendMode)
        mode = 0;
    return std::clamp(mode, 0, kLastBlendMode);
}

std::array<int32_t, 2> OutputShaderEffect::pixelOffset(const OutputView& state, uint32_t imageWidth,
    uint32_t imageHeight, uint32_t targetWidth, uint32_t targetHeight)
{
    const float x = (float(imageWidth) - float(targetWidth)) * 0.5f + (state.centreX - state.x);
    const float y = (float(imageHeight) - float(targetHeight)) * 0.5f + (state.centreY - state.y);
    return {int32_t(std::round(x)), int32_t(std::round(y))};
}

void OutputShaderEffect::uploadObjectConstants(const ObjectConstants& constants)
{
    auto& s = services();
    auto& buffer = s.shaders->draw3D().constant160;
    auto& context = s.d3d->context();
    auto lock = context.lock();
    buffer.update(&constants);
    context.setConstantBuffer(0, &buffer.get());
}

void OutputShaderEffect::setDrawStates(const void* sampler, bool culling, bool listPresent)
{
    auto& s = services();
    auto* chosen = static_cast<Platform::GpuSampler*>(const_cast<void*>(sampler));
    if (!chosen)
        chosen = (*s.samplers)[listPresent ? kSamplerClamp : kSamplerBorder].createResource();
    s.d3d->bindPixelSampler0(chosen);
    s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kOver].createResource(), nullptr);
    s.d3d->bindRasterizerState((*s.rasterizers)[culling ? kRasterCullBack : kRasterSolid].createResource());
}

void OutputShaderEffect::drawWithTexture(Media::ResourceBuffer* image, Media::VertexList& list)
{
    auto& context = services().d3d->context();
    auto lock = context.lock();
    if (hasPixels(image)) {
        image->createShaderResourceView();
        context.setTexture(0, image->getTexture());
    }
    list.draw();
    context.setTexture(0, nullptr);
    context.setTexture(1, nullptr);
    context.setRenderTarget(nullptr);
}

void OutputShaderEffect::bindDepthBuffers(Media::RenderBuffer& target)
{
    Media::ResourceBuffer* views[kScopeBuffers] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
        &target.getWorkBufferR32B()};
    services().d3d->setRenderBufferTargetWithUAVs(target, kScopeBuffers, views);
}

void OutputShaderEffect::drawObject(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer* image)
{
    auto& s = services();
    const bool camera = bool(section.cameraScope);
    Media::VertexList* list = section.mesh.get();
    const bool lit = camera && !target.lights.empty();

    const OutputView state = Render::RenderSection::getOutputView(section);
    if (!(state.opacity > 0))
        return;
    const Render::RowMatrix world = section.getGroupTransform(state);
    // A turned object marks its handle as a point at its origin.
    if (camera && state.billboard != 0)
        section.drawn = true;
    const Render::RowMatrix viewProjection = section.getGroupCameraTransform(state);

    ObjectConstants constants = freshConstants();
    writeProjection(constants, world * viewProjection);
    const int32_t mode = objectBlendMode(state.blendMode);
    constants.blend = mode;
    constants.alpha = state.opacity;
    if (lit) {
        writeMatrix(constants.normalWorld, world.inverse());
        constants.shine = state.glossiness;
    }

    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(constants);
    setDrawStates(state.sampler, state.culling, list != nullptr);

    // Every mode but 0 composes with what the target held before the draw.
    std::unique_ptr<Media::ResourceBuffer> copy;
    if (mode != 0) {
        copy = target.copyToResourceBuffer(true);
        copy->createShaderResourceView();
        context.setTexture(1, copy->getTexture());
    }
    if (!list) {
        const float w = image ? float(image->getWidth()) : 0.0f;
        const float h = image ? float(image->getHeight()) : 0.0f;
        list = Media::VertexListQuadPosUvCommon::getQuad(w, h);
    }

    if (!camera) {
        s.d3d->setRenderBufferTarget(target);
        list->bindShaderSet0();
        drawWithTexture(image, *list);
    } else if (!lit) {
        bindDepthBuffers(target);
        list->bindShaderSet1();
        drawWithTexture(image, *list);
    } else {
        Media::ResourceBuffer* views[kLitScopeBuffers] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
            &target.getWorkBufferR32B(), &target.getWorkBufferFloatA(), &target.getWorkBufferFloatB()};
        s.d3d->setRenderBufferTargetWithUAVs(target, kLitScopeBuffers, views);
        list->bindShaderSet2();
        if (hasPixels(image)) {
            image->createShaderResourceView();
            context.setTexture(0, image->getTexture());
        }
        list->drawWithNormals();
        context.setTexture(0, nullptr);
        context.setTexture(1, nullptr);
        context.setRenderTarget(nullptr);
    }
    // The storage views stay bound only for the draw that shares them.
    if (camera)
        for (uint32_t slot = 1; slot <= kLitScopeBuffers; ++slot)
            context.setStorageImage(slot, nullptr);
}

void OutputShaderEffect::drawAtPixel(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer& image)
{
    auto& s = services();
    const auto offset = pixelOffset(section.state, image.getWidth(), image.getHeight(), target.getWidth(),
        target.getHeight());
    const OutputView view = Render::RenderSection::getOutputView(section);
    const int32_t mode = std::clamp(view.blendMode, 0, kLastBlendMode);
    auto& constants = s.shaders->constant16();
    auto* over = (*s.blends)[Shader::BlendStateList::kOver].createResource();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    image.createShaderResourceView();
    if (mode != 0) {
        std::unique_ptr<Media::ResourceBuffer> copy = target.copyToResourceBuffer(true);
        copy->createShaderResourceView();
        const BlendPixelConstants c{mode, view.opacity, {offset[0], offset[1]}};
        constants.update(&c);
        context.setConstantBuffer(0, &constants.get());
        s.shaders->image(kPixelExactBlend).drawTwoInputsToRenderBuffer(target, image, *copy, over);
    } else {
        const PixelConstants c{view.opacity, {offset[0], offset[1]}, 0};
        constants.update(&c);
        s.shaders->image(kPixelExact).drawToRenderBufferWithConstants(target, image, &constants, over);
    }
}

void OutputShaderEffect::drawToTarget(Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& target,
    Media::ResourceBuffer& image)
{
    auto& s = services();
    const OutputView state = Render::RenderSection::getOutputView(section);
    ObjectConstants constants = freshConstants();
    writeProjection(constants, section.getGroupTransform(state) * section.getGroupCameraTransform(state));
    constants.alpha = 1.0f;
    constants.blend = 0;
    Media::VertexList* list = section.mesh.get();
    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(constants);
    setDrawStates(section.state.sampler, false, list != nullptr);
    if (!list)
        list = Media::VertexListQuadPosUvCommon::getQuad(float(image.getWidth()), float(image.getHeight()));
    s.d3d->setRenderTarget(*target);
    list->bindShaderSet0();
    drawWithTexture(&image, *list);
}

void OutputShaderEffect::drawTransformed(const OutputView& state, Media::RenderBuffer& target,
    Media::ResourceBuffer& image, bool over)
{
    auto& s = services();
    ObjectConstants constants = freshConstants();
    writeProjection(constants, Render::RenderSection::getObjectTransform(state)
            * Render::RenderSection::getScreenProjection(state.x, state.y, target.getWidth(), target.getHeight()));
    constants.blend = 0;
    constants.alpha = state.opacity;
    auto& context = s.d3d->context();
    auto lock = context.lock();
    uploadObjectConstants(constants);
    setDrawStates(state.sampler, false, false);
    if (!over)
        s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kCopy].createResource(), nullptr);
    Media::VertexList* list = Media::VertexListQuadPosUvCommon::getQuad(float(image.getWidth()),
        float(image.getHeight()));
    s.d3d->setRenderBufferTarget(target);
    list->bindShaderSet0();
    drawWithTexture(&image, *list);
}

} // namespace Effect
