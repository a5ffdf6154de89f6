#include "media/ScreenQuad.h"

#include <memory>
#include <mutex>

namespace Media {
namespace {

// Buffer A: positions only; buffer B: 28-byte vertices (position, uv, alpha, reserved).
constexpr float kVerticesA[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
constexpr float kVerticesB[4][7] = {
    {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}};

std::mutex sharedMutex;
std::unique_ptr<ScreenQuad> sharedQuad;

} // namespace

ScreenQuad::ScreenQuad()
{
    shaderA.loadEmbedded("quad_position.vert");
    shaderB.loadEmbedded("quad_texcoord.vert");
}

ScreenQuad& ScreenQuad::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedQuad)
        sharedQuad.reset(new ScreenQuad());
    return *sharedQuad;
}

void ScreenQuad::releaseShared()
{
    std::lock_guard lock(sharedMutex);
    sharedQuad.reset();
}

void ScreenQuad::draw(bool textured)
{
    auto& service = Direct3DService::Get();
    auto& context = service.context();
    auto lock = context.lock();
    service.bindVertexShader(textured ? &shaderB : &shaderA);
    if (textured)
        context.setVertices(kVerticesB, 4, sizeof(kVerticesB[0]), Platform::GpuTopology::TriangleStrip);
    else
        context.setVertices(kVerticesA, 4, sizeof(kVerticesA[0]), Platform::GpuTopology::TriangleStrip);
    context.drawCovering(4, 0);
}

} // namespace Media
