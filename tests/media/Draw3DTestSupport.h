#pragma once
// Constant blocks and vertices of the 3D drawing set, and one draw call of a shader pair
// into a render buffer with the storage buffers of the depth and transparent layers.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "PixelTestSupport.h"
#include "media/RenderBuffer.h"
#include "media/VertexShader.h"
#include "shader/RasterizerStateList.h"

namespace Draw3D {

using ShaderPixelReference::Texel;

// The 160-byte constants: projection, alpha, blend, normalWorld, shine.
struct DrawConstants {
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float alpha = 1.0f;
    int32_t blend = 0;
    float pad0[2] = {};
    float normalWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float shine = 0.5f;
    float pad1[3] = {};
};
static_assert(sizeof(DrawConstants) == 160);

struct LightingConstants {
    float projection[8][16] = {};
    Media::LightSource source[8];
    int32_t lightNum = 0;
    float ambient[3] = {};
};
static_assert(sizeof(LightingConstants) == 912);

// A 40-byte vertex of a coloured polygon with a normal.
struct Vertex {
    float x, y, z, nx, ny, nz, r, g, b, a;
};

// A rectangle in clip space at depth z as a strip drawn clockwise on screen (front-facing).
inline std::array<Vertex, 4> rectangle(float left, float bottom, float right, float top, float z, Texel colour)
{
    auto v = [&](float x, float y) { return Vertex{x, y, z, 0, 0, 1, colour[0], colour[1], colour[2], colour[3]}; };
    return {v(left, bottom), v(left, top), v(right, bottom), v(right, top)};
}

// A 28-byte vertex of a coloured polygon without normal.
struct ColVertex {
    float x, y, z, r, g, b, a;
};

inline std::array<ColVertex, 4> colourRectangle(float left, float bottom, float right, float top, float z, Texel colour)
{
    std::array<ColVertex, 4> out;
    const auto withNormal = rectangle(left, bottom, right, top, z, colour);
    for (size_t i = 0; i < 4; ++i) {
        const Vertex& v = withNormal[i];
        out[i] = {v.x, v.y, v.z, v.r, v.g, v.b, v.a};
    }
    return out;
}

// A 28-byte vertex of a textured polygon: position, texture coordinates, opacity.
struct UvVertex {
    float x, y, z, u, v, alpha, reserved;
};

// The shader pair of the 3D set drawn once into target: b0 the draw constants, textures
// by slot, the five layer buffers of the target bound as storage from slot 1.
inline void drawPair(Media::Direct3DService& service, Media::RenderBuffer& target, size_t vertexIndex,
    size_t pixelIndex, const Media::ConstantBufferCommon& constants, const void* vertices, uint32_t count,
    uint32_t stride, std::initializer_list<std::pair<uint32_t, Platform::GpuImage*>> textures, int blendIndex = 0)
{
    Media::VertexShader vertexShader;
    vertexShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex.at(vertexIndex));
    Media::PixelShader pixelShader;
    pixelShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel.at(pixelIndex));
    auto& context = service.context();
    auto lock = context.lock();
    Media::ResourceBuffer* views[5] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
        &target.getWorkBufferR32B(), &target.getWorkBufferFloatA(), &target.getWorkBufferFloatB()};
    context.setConstantBuffer(0, &constants.get());
    for (const auto& [slot, image] : textures)
        context.setTexture(slot, image);
    service.setRenderBufferTargetWithUAVs(target, 5, views);
    service.bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
    service.bindBlendState(Shader::BlendStateList::shared()[blendIndex].createResource(), nullptr);
    service.bindVertexShader(&vertexShader);
    service.bindPixelShader(&pixelShader);
    context.setVertices(vertices, count, stride, Platform::GpuTopology::TriangleStrip);
    context.draw(count);
    service.unbindRenderTarget();
    for (const auto& [slot, image] : textures)
        context.setTexture(slot, nullptr);
}

} // namespace Draw3D
