// The 3D drawing set: coloured polygons with normals drawn with the depth test into a
// render buffer and its work buffers, then lit by the lighting pass.
#include "Draw3DTestSupport.h"

#include <cmath>
#include <vector>

using namespace Draw3D;
using ShaderPixelReference::FloatImage;

namespace {

constexpr uint32_t kSide = 16;
const Texel kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1};

// What the mesh below leaves in the frame: the near green rectangle over the bottom half,
// the far red one over the left half, hidden where they overlap.
Texel meshColour(int32_t x, int32_t y)
{
    const bool left = x < int32_t(kSide / 2), bottom = y >= int32_t(kSide / 2);
    return bottom ? kGreen : left ? kRed : Texel{0, 0, 0, 0};
}

float meshDepth(int32_t x, int32_t y)
{
    const bool left = x < int32_t(kSide / 2), bottom = y >= int32_t(kSide / 2);
    return bottom ? 0.6f : left ? 0.3f : 0.0f;
}

} // namespace

class ShaderDraw3DPixelTest : public GpuPixelTest {
protected:
    // Draws the mesh (near rectangle first) with normals facing the viewer.
    std::unique_ptr<Media::RenderBuffer> drawMesh()
    {
        auto target = std::make_unique<Media::RenderBuffer>(Media::PixelFormat::kRGBA16F,
            Media::Direct3DService::SampleDesc{1, 0});
        target->createTexture2D(kSide, kSide);
        const float transparent[4] = {0, 0, 0, 0};
        service().context().clear(*target->getTexture(), transparent);
        Media::ConstantBufferCommon constants(sizeof drawValues);
        constants.update(&drawValues);
        const auto nearQuad = rectangle(-1, -1, 1, 0, 0.6f, kGreen);
        const auto farQuad = rectangle(-1, -1, 0, 1, 0.3f, kRed);
        for (const auto* quad : {&nearQuad, &farQuad})
            drawPair(service(), *target, 5, 7, constants, quad->data(), 4, sizeof(Vertex), {{1, dummy.getTexture()}});
        return target;
    }

    // The lighting pass over the mesh's normal and depth buffers.
    FloatImage light(Media::RenderBuffer& mesh, const LightingConstants& values, Media::ResourceBuffer* shadow)
    {
        Media::ConstantBufferCommon constants(sizeof values);
        constants.update(&values);
        Media::VertexShader vertexShader;
        vertexShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[6]);
        Media::PixelShader pixelShader;
        pixelShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[3]);
        Media::ResourceBuffer lit(kSide, kSide);
        const float transparent[4] = {0, 0, 0, 0};
        lit.clear(transparent);
        auto& context = service().context();
        auto lock = context.lock();
        // Position, normal (the view direction), texture coordinates, opacity.
        const Vertex screen[4] = {{-1, -1, 0, 0, 0, 1, 0, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0, 0, 1, 0},
            {1, -1, 0, 0, 0, 1, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 1, 0, 1, 0}};
        context.setConstantBuffer(0, &constants.get());
        context.setTexture(0, mesh.getWorkBufferFloatA().getTexture());
        context.setTexture(1, mesh.getWorkBufferR32A().getTexture());
        for (uint32_t slot = 2; slot < 10; ++slot)
            context.setTexture(slot, (shadow ? shadow : &dummy)->getTexture());
        bindSampler(1);
        service().setRenderTarget(lit);
        service().bindVertexShader(&vertexShader);
        service().bindPixelShader(&pixelShader);
        // The kinds of the lights, two bits each, as the lighting pass hands them over:
        // directional 1, shadowed 2; any other type lights nothing.
        uint32_t kinds = 0;
        for (int32_t i = 0; i < values.lightNum; ++i) {
            const int32_t type = values.source[i].type;
            kinds |= uint32_t(type == 1 || type == 2 ? type : 0) << (2 * i);
        }
        context.setPixelConstant(kinds);
        context.setVertices(screen, 4, sizeof(Vertex), Platform::GpuTopology::TriangleStrip);
        context.draw(4);
        context.setPixelConstant(0);
        for (uint32_t slot = 0; slot < 10; ++slot)
            context.setTexture(slot, nullptr);
        service().unbindRenderTarget();
        return readBack(lit);
    }

    // One light of colour 0.5 straight at the viewer, ambient 0.1.
    static LightingConstants oneLight(int32_t type)
    {
        LightingConstants values;
        values.lightNum = 1;
        values.source[0].type = type;
        values.source[0].pos[2] = 1.0f;
        for (int c = 0; c < 3; ++c)
            values.source[0].col[c] = 0.5f;
        for (float& a : values.ambient)
            a = 0.1f;
        return values;
    }

    // The light's contribution when normal, view and light all face the viewer.
    float facingLight() const
    {
        const float r = (1.0f - drawValues.shine) * (1.0f - drawValues.shine), a2 = r * r;
        const float F = 0.04f, D = 1.0f / a2, V = 0.5f / (2.0f + 0.00001f);
        return (D * V * F + 1.0f - F) * 0.5f;
    }

    DrawConstants drawValues;
    Media::ResourceBuffer dummy{kSide, kSide};
};

TEST_F(ShaderDraw3DPixelTest, DepthTestKeepsTheNearestSurface)
{
    auto mesh = drawMesh();
    auto frame = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, kSide, kSide);
    mesh->readBackInto(frame->data(), uint32_t(frame->pitch()));
    expectNear(FloatImage::fromWorking(*frame), ShaderPixelReference::generate(kSide, kSide, meshColour),
        "depth-tested colour");

    std::vector<float> depth(kSide * kSide);
    mesh->getWorkBufferR32A().readBack(depth.data(), kSide * 4);
    for (int32_t y = 0; y < int32_t(kSide); y += 5)
        for (int32_t x = 0; x < int32_t(kSide); x += 5)
            EXPECT_FLOAT_EQ(depth[size_t(y) * kSide + size_t(x)], meshDepth(x, y)) << x << "," << y;
}

TEST_F(ShaderDraw3DPixelTest, DirectionalLightLightsTheMesh)
{
    auto mesh = drawMesh();
    const float lit = 0.1f + facingLight();
    expectNear(light(*mesh, oneLight(1), nullptr), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) {
        return meshColour(x, y)[3] > 0 ? Texel{lit, lit, lit, 0.0f} : Texel{0, 0, 0, 0};
    }), "lighting");
    // Types other than 1 and 2 add nothing.
    expectNear(light(*mesh, oneLight(3), nullptr), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) {
        return meshColour(x, y)[3] > 0 ? Texel{0.1f, 0.1f, 0.1f, 0.0f} : Texel{0, 0, 0, 0};
    }), "unknown light type");
}

TEST_F(ShaderDraw3DPixelTest, ShadowedLightIsDimmedByTheShadowMoments)
{
    auto mesh = drawMesh();
    // Every pixel projects to the middle of a shadow map whose moments are (0.2, 0.05):
    // surfaces deeper than 0.2 lie in shadow, softened by the variance.
    LightingConstants values = oneLight(2);
    for (float& v : values.projection[0])
        v = 0.0f;
    values.projection[0][10] = 1.0f;
    values.projection[0][15] = 1.0f;
    Media::ResourceBuffer shadow(0, 0);
    std::vector<float> moments(8 * 8 * 2);
    for (size_t i = 0; i < moments.size(); i += 2) {
        moments[i] = 0.2f;
        moments[i + 1] = 0.05f;
    }
    shadow.assignPixels(Platform::GpuFormat::kRG32F, 8, 8, moments.data(), 8 * 8);

    const float variance = 0.05f - 0.04f + 0.0001f;
    expectNear(light(*mesh, values, &shadow), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) {
        if (meshColour(x, y)[3] == 0)
            return Texel{0, 0, 0, 0};
        const float distance = meshDepth(x, y) - 0.2f;
        const float v = 0.1f + facingLight() * variance / (variance + distance * distance);
        return Texel{v, v, v, 0.0f};
    }), "shadowed lighting");
}
