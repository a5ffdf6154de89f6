// The 3D drawing set: coloured polygons with normals drawn with the depth test into a
// render buffer and its work buffers, then lit by the lighting pass.
#include "GpuTestSupport.h"

#include <cmath>
#include <vector>

#include "Draw3DTestSupport.h"

using ShaderPixelReference::Texel;

using namespace Draw3D;

class ShaderDraw3DPixelTest : public GpuPixelTest {};

TEST_F(ShaderDraw3DPixelTest, LitDepthTestedMesh)
{
    constexpr uint32_t kSide = 16;
    Media::RenderBuffer target(Media::PixelFormat::kRGBA16F, {1, 0});
    target.createTexture2D(kSide, kSide);
    auto& context = service().context();
    const float transparent[4] = {0, 0, 0, 0};
    context.clear(*target.getTexture(), transparent);
    Media::ResourceBuffer dummy(kSide, kSide);

    Media::VertexShader vertexShader;
    vertexShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[5]);
    Media::PixelShader pixelShader;
    pixelShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[7]);
    DrawConstants drawValues;
    Media::ConstantBufferCommon drawConstants(sizeof drawValues);
    drawConstants.update(&drawValues);

    // The near green rectangle (bottom half) first, then the far red one (left half): the
    // far one must stay hidden where they overlap.
    const Texel red{1, 0, 0, 1}, green{0, 1, 0, 1};
    const auto nearQuad = rectangle(-1, -1, 1, 0, 0.6f, green);
    const auto farQuad = rectangle(-1, -1, 0, 1, 0.3f, red);
    {
        auto lock = context.lock();
        Media::ResourceBuffer* views[5] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
            &target.getWorkBufferR32B(), &target.getWorkBufferFloatA(), &target.getWorkBufferFloatB()};
        context.setConstantBuffer(0, &drawConstants.get());
        context.setTexture(1, dummy.getTexture());
        service().setRenderBufferTargetWithUAVs(target, 5, views);
        service().bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
        service().bindBlendState(blendState(0), nullptr);
        service().bindVertexShader(&vertexShader);
        service().bindPixelShader(&pixelShader);
        for (const auto* quad : {&nearQuad, &farQuad}) {
            context.setVertices(quad->data(), 4, sizeof(Vertex), Platform::GpuTopology::TriangleStrip);
            context.draw(4);
        }
        service().unbindRenderTarget();
        context.setTexture(1, nullptr);
    }

    auto colourAt = [&](uint32_t x, uint32_t y) -> Texel {
        const bool left = x < kSide / 2, bottom = y >= kSide / 2;
        return bottom ? green : left ? red : Texel{0, 0, 0, 0};
    };
    auto frame = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, kSide, kSide);
    target.readBackInto(frame->data(), uint32_t(frame->pitch()));
    expectNear(FloatImage::fromWorking(*frame),
        ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) { return colourAt(x, y); }),
        "depth-tested colour");

    std::vector<float> depth(kSide * kSide);
    target.getWorkBufferR32A().readBack(depth.data(), kSide * 4);
    EXPECT_FLOAT_EQ(depth[kSide * 12 + 2], 0.6f);  // overlap: the near depth stays
    EXPECT_FLOAT_EQ(depth[kSide * 2 + 2], 0.3f);
    EXPECT_FLOAT_EQ(depth[kSide * 2 + 12], 0.0f);

    // Lighting pass: one directional light straight at the viewer, ambient 0.1.
    LightingConstants lightValues;
    lightValues.lightNum = 1;
    lightValues.source[0].type = 1;
    lightValues.source[0].pos[2] = 1.0f;
    for (int c = 0; c < 3; ++c)
        lightValues.source[0].col[c] = 0.5f;
    for (float& a : lightValues.ambient)
        a = 0.1f;
    Media::ConstantBufferCommon lightConstants(sizeof lightValues);
    lightConstants.update(&lightValues);
    Media::VertexShader lightVertex;
    lightVertex.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[6]);
    Media::PixelShader lightPixel;
    lightPixel.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[3]);
    Media::ResourceBuffer lit(kSide, kSide);
    lit.clear(transparent);
    {
        auto lock = context.lock();
        const Vertex screen[4] = {{-1, -1, 0, 0, 0, 1, 0, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0, 0, 1, 0},
            {1, -1, 0, 0, 0, 1, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 1, 0, 1, 0}};
        context.setConstantBuffer(0, &lightConstants.get());
        context.setTexture(0, target.getWorkBufferFloatA().getTexture());
        context.setTexture(1, target.getWorkBufferR32A().getTexture());
        for (uint32_t slot = 2; slot < 10; ++slot)
            context.setTexture(slot, dummy.getTexture());
        bindSampler(1);
        service().setRenderTarget(lit);
        service().bindVertexShader(&lightVertex);
        service().bindPixelShader(&lightPixel);
        context.setVertices(screen, 4, sizeof(Vertex), Platform::GpuTopology::TriangleStrip);
        context.draw(4);
        for (uint32_t slot = 0; slot < 10; ++slot)
            context.setTexture(slot, nullptr);
        service().unbindRenderTarget();
    }

    // Normal, view and light all face the viewer: n.l = n.h = n.v = 1.
    const float r = (1.0f - drawValues.shine) * (1.0f - drawValues.shine), a2 = r * r;
    const float F = 0.04f, D = 1.0f / a2, V = 0.5f / (2.0f + 0.00001f);
    const float litValue = 0.1f + (D * V * F + 1.0f - F) * 0.5f;
    expectNear(readBack(lit), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) {
        return colourAt(x, y)[3] > 0 ? Texel{litValue, litValue, litValue, 0.0f} : Texel{0, 0, 0, 0};
    }), "lighting");
}
