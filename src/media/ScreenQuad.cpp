#include "media/ScreenQuad.h"

#include <memory>
#include <mutex>
#include <vector>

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

void ScreenQuad::drawRects(bool textured, const PixelRegion& region)
{
    const uint32_t targetWidth = region.targetWidth, targetHeight = region.targetHeight;
    if (targetWidth == 0 || targetHeight == 0)
        return;
    // Clip space as the full quad has it: x -1 at the left edge, y 1 at the top (the viewport's
    // height is negative); texture coordinates 0 at the top-left corner, 1 at the bottom-right.
    std::vector<float> vertices;
    vertices.reserve(region.rects.size() * 6 * 7);
    uint32_t count = 0;
    for (const PixelRect& r : region.rects) {
        if (r.empty())
            continue;
        const float u[2] = {float(r.left) / float(targetWidth), float(r.right) / float(targetWidth)};
        const float v[2] = {float(r.top) / float(targetHeight), float(r.bottom) / float(targetHeight)};
        // Corners in the order of two triangles: top-left, top-right, bottom-left, then
        // bottom-left, top-right, bottom-right.
        static constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
        for (const auto& c : kCorners) {
            vertices.insert(vertices.end(), {2.0f * u[c[0]] - 1.0f, 1.0f - 2.0f * v[c[1]], 0.0f});
            if (textured)
                vertices.insert(vertices.end(), {u[c[0]], v[c[1]], 1.0f, 0.0f});
        }
        count += 6;
    }
    if (count == 0)
        return;
    auto& service = Direct3DService::Get();
    auto& context = service.context();
    auto lock = context.lock();
    service.bindVertexShader(textured ? &shaderB : &shaderA);
    context.setVertices(vertices.data(), count, uint32_t(textured ? sizeof(kVerticesB[0]) : sizeof(kVerticesA[0])),
        Platform::GpuTopology::TriangleList);
    context.draw(count, 0);
}

} // namespace Media
