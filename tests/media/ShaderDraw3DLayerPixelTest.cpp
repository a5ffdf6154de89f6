// The 3D drawing set beyond opaque colour: translucent surfaces gathered into the
// transparent layer and brought in by the transparency pass, textured polygons averaging
// their footprint, and coloured polygons composed by blend mode.
#include "Draw3DTestSupport.h"

#include <vector>

#include "media/ScreenQuad.h"

using namespace Draw3D;
using ShaderPixelReference::FloatImage;

namespace {

// An even side puts clip coordinate 0 exactly between pixels 3 and 4, so rectangles ending there
// cover whole pixels and the halves need no edge tolerance.
constexpr uint32_t kSide = 8;

// Goes through an ImageBuffer in the target's own RGBA16F format and passes that image's pitch,
// since its rows may be longer than the pixels need.
FloatImage readFrame(Media::RenderBuffer& target)
{
    auto frame = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, int32_t(target.getWidth()),
        int32_t(target.getHeight()));
    target.readBackInto(frame->data(), uint32_t(frame->pitch()));
    return FloatImage::fromWorking(*frame);
}

// The clear here touches only the colour texture. The work buffers for depth, normals and the
// transparent layer are not cleared by this function.
std::unique_ptr<Media::RenderBuffer> makeTarget(Media::Direct3DService& service, const Texel& clear)
{
    auto target = std::make_unique<Media::RenderBuffer>(Media::PixelFormat::kRGBA16F, Media::Direct3DService::SampleDesc{1, 0});
    target->createTexture2D(kSide, kSide);
    const float rgba[4] = {clear[0], clear[1], clear[2], clear[3]};
    service.context().clear(*target->getTexture(), rgba);
    return target;
}

} // namespace

class ShaderDraw3DLayerPixelTest : public GpuPixelTest {};

TEST_F(ShaderDraw3DLayerPixelTest, TranslucentSurfacesWaitInTheTransparentLayer)
{
    auto target = makeTarget(service(), {0, 0, 0, 0});
    // Serves only to fill texture slot 1, the frame-buffer input; its content plays no part in the
    // expected values.
    Media::ResourceBuffer frame(kSide, kSide);
    DrawConstants values;
    Media::ConstantBufferCommon constants(sizeof values);
    constants.update(&values);

    const Texel red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
    // A larger depth value is nearer the viewer in these draws: 0.6 lies in front of 0.3, and 0.3
    // in front of 0.2.
    const auto opaque = colourRectangle(-1, -1, 0, 1, 0.3f, red);  // left half, behind
    const auto glass = colourRectangle(-1, -1, 1, 1, 0.6f, blue);  // everywhere, in front
    const auto hidden = colourRectangle(-1, -1, 0, 1, 0.2f, blue); // behind the opaque half
    // The order matters. The opaque half comes first so that its depth is there to hide the last
    // quad, and the last quad comes after the glass so that it would spoil the layer if it were
    // not rejected.
    for (const auto* quad : {&opaque, &glass, &hidden})
        drawPair(service(), *target, 4, 6, constants, quad->data(), 4, sizeof(ColVertex), {{1, frame.getTexture()}});

    // Translucent surfaces write no colour.
    const FloatImage before = readFrame(*target);
    expectNear(before, ShaderPixelReference::generate(kSide, kSide, [](int32_t x, int32_t) {
        return x < int32_t(kSide / 2) ? Texel{1, 0, 0, 1} : Texel{0, 0, 0, 0};
    }), "opaque colour only");
    std::vector<float> depth(kSide * kSide);
    target->getWorkBufferR32B().readBack(depth.data(), kSide * 4);
    // Row 3, column 6 lies in the right half, where only the glass was drawn. The opaque colour
    // there is still empty, so this depth belongs to the transparent layer.
    EXPECT_FLOAT_EQ(depth[3 * kSide + 6], 0.6f);

    // The transparency pass lays the gathered layer over the frame where it is in front.
    Media::PixelShader pass;
    pass.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[4]);
    {
        auto& context = service().context();
        auto lock = context.lock();
        // The order is fixed by the slots the pass reads: the opaque depth, the gathered layer,
        // then the layer's depth. The pass needs both depths to tell where the layer is in front.
        Media::ResourceBuffer* views[3] = {&target->getWorkBufferR32A(), &target->getWorkBuffer(),
            &target->getWorkBufferR32B()};
        service().setRenderBufferTargetWithUAVs(*target, 3, views);
        pass.draw(blendState(0), nullptr);
        // The target and its work buffers are released before the frame is read back below.
        service().unbindRenderTarget();
    }
    // Blue with alpha 0.5 is stored premultiplied, hence 0.5 in both channels. Over the red half
    // this gives {0.5, 0, 0.5, 1}; over the empty half it stays {0, 0, 0.5, 0.5}.
    const Texel layer{0, 0, 0.5f, 0.5f};
    expectNear(readFrame(*target), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t) {
        return ShaderPixelReference::sourceOver(layer, x < int32_t(kSide / 2) ? red : Texel{0, 0, 0, 0});
    }), "after the transparency pass");
}

TEST_F(ShaderDraw3DLayerPixelTest, TexturedPolygonsAverageTheirFootprint)
{
    // A 32 x 32 checkerboard of single texels: shrunk four times it averages to grey; shown
    // at about one texel per pixel it keeps its pattern. Shrunk by 1.5 or 2, told that no
    // pixel takes more than two cells each way (draw flag 4), it samples as the loop does.
    const FloatImage board = ShaderPixelReference::generate(32, 32, [](int32_t x, int32_t y) {
        const float v = float((x + y) % 2);
        return Texel{v, v, v, 1};
    });
    auto texture = upload(board);
    bindSampler(1);
    DrawConstants values;
    values.alpha = 0.5f;
    Media::ConstantBufferCommon constants(sizeof values);
    constants.update(&values);
    struct Case {
        float uvSpan; // texture coordinates across the target
        uint32_t flags;
    };
    // On 8 pixels and 32 texels, a span of 1 covers 4 texels per pixel, 0.5 covers 2, 0.375 covers
    // 1.5 and 0.25 covers 1. The span 0.5 runs with and without the flag and must match the same
    // expected image both times.
    for (const Case& c : {Case{1.0f, 0}, Case{0.25f, 0}, Case{0.5f, 0}, Case{0.5f, 4}, Case{0.375f, 4}}) {
        auto target = makeTarget(service(), {0, 0, 0, 0});
        // The vertices form a triangle strip. The v coordinate runs against clip y, so the top
        // edge of the target shows the first row of the texture.
        const UvVertex quad[4] = {{-1, -1, 0.5f, 0, c.uvSpan, 1, 0}, {-1, 1, 0.5f, 0, 0, 1, 0},
            {1, -1, 0.5f, c.uvSpan, c.uvSpan, 1, 0}, {1, 1, 0.5f, c.uvSpan, 0, 1, 0}};
        service().context().setPixelConstant(c.flags);
        drawPair(service(), *target, 0, 0, constants, quad, 4, sizeof(UvVertex), {{0, texture->getTexture()}});
        // The pixel constant stays on the shared context, so it is put back to 0 before anything
        // else is drawn.
        service().context().setPixelConstant(0);

        const float step = c.uvSpan / float(kSide);
        const float footprint = 32.0f * step;
        const FloatImage expected = ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t y) {
            const float u = (float(x) + 0.5f) * step, v = (float(y) + 0.5f) * step;
            Texel sample;
            // The margin above 1 keeps a footprint of one texel on the single-sample path despite
            // rounding.
            if (footprint < 1.05f) {
                sample = ShaderPixelReference::sampleLinear(board, u, v, true);
            } else {
                // The number of samples per axis grows with half the footprint: 4 texels give
                // int(3.5) = 3, while 2 and 1.5 texels give int(2.5) and int(2.25), both 2. The
                // clamp bounds the cost at 16 x 16 samples.
                const int32_t n = std::clamp(int32_t(footprint * 0.5f + 1.5f), 1, 16);
                sample = {};
                for (int32_t j = 0; j < n; ++j)
                    for (int32_t i = 0; i < n; ++i) {
                        // The samples sit at the centres of n equal cells across the pixel. With n
                        // = 3 and a step of 0.125 they lie at u - 0.0417, u and u + 0.0417.
                        const Texel s = ShaderPixelReference::sampleLinear(board,
                            u - 0.5f * step + step / float(n) * (float(i) + 0.5f),
                            v - 0.5f * step + step / float(n) * (float(j) + 0.5f), true);
                        for (int k = 0; k < 4; ++k)
                            sample[k] += s[k] / float(n * n);
                    }
            }
            // All four channels are scaled because the colours are premultiplied; the opaque board
            // ends with alpha 0.5.
            for (float& channel : sample)
                channel *= values.alpha;
            return sample;
        });
        expectNear(readFrame(*target), expected,
            "uv span " + std::to_string(c.uvSpan) + ", flags " + std::to_string(c.flags), 0.01f);
    }
}

TEST_F(ShaderDraw3DLayerPixelTest, ColouredPolygonsComposeByBlendMode)
{
    const Texel below{0.2f, 0.4f, 0.6f, 0.8f};
    const Texel colour{1.0f, 0.5f, 0.25f, 0.5f}; // straight colour of the vertices
    for (int32_t mode : {0, 3, 5, 12}) {
        // The target starts with the same colour as the frame input made below, so the shader's
        // formula and the blending after it see the same backdrop.
        auto target = makeTarget(service(), below);
        // The frame-buffer input is a copy of the target taken before the draw.
        auto frame = upload(ShaderPixelReference::generate(kSide, kSide, [&](int32_t, int32_t) { return below; }));
        DrawConstants values;
        values.alpha = 0.75f;
        values.blend = mode;
        Media::ConstantBufferCommon constants(sizeof values);
        constants.update(&values);
        const auto quad = colourRectangle(-1, -1, 1, 1, 0.5f, colour);
        drawPair(service(), *target, 3, 5, constants, quad.data(), 4, sizeof(ColVertex), {{1, frame->getTexture()}});

        // The vertex colour arrives premultiplied and times alpha.
        const Texel source{colour[0] * colour[3] * 0.75f, colour[1] * colour[3] * 0.75f,
            colour[2] * colour[3] * 0.75f, colour[3] * 0.75f};
        // Two steps are modelled: the shader mixes the source with the frame input by mode, then
        // source-over blending lays that result on the target. The source here is {0.375, 0.1875,
        // 0.09375, 0.375}, as 0.5 * 0.75 = 0.375 scales each colour channel.
        const Texel out = ShaderPixelReference::sourceOver(
            ShaderPixelReference::composeBlendMode(mode, source, below, 1.0f), below);
        expectNear(readFrame(*target), ShaderPixelReference::generate(kSide, kSide, [&](int32_t, int32_t) {
            return out;
        }), "colour blend mode " + std::to_string(mode));
    }
}

TEST_F(ShaderDraw3DLayerPixelTest, TexturedSurfacesUseTheLayersToo)
{
    // A plain white texture makes the results depend only on alpha and coverage, not on where the
    // texture is sampled.
    const FloatImage white = ShaderPixelReference::generate(4, 4, [](int32_t, int32_t) { return Texel{1, 1, 1, 1}; });
    auto texture = upload(white);
    bindSampler(1);
    auto target = makeTarget(service(), {0, 0, 0, 0});
    Media::ResourceBuffer frame(kSide, kSide);

    // UV set 2, opaque, with normals, over the left half.
    DrawConstants opaqueValues;
    // This value is looked for again in the fourth channel of the normal buffer.
    opaqueValues.shine = 0.25f;
    Media::ConstantBufferCommon opaqueConstants(sizeof opaqueValues);
    opaqueConstants.update(&opaqueValues);
    // Ten packed floats per vertex; sizeof is passed as the stride, so the order and number of the
    // fields must match what vertex shader 2 reads.
    struct UvNormVertex {
        float x, y, z, nx, ny, nz, u, v, alpha, reserved;
    };
    const UvNormVertex left[4] = {{-1, -1, 0.4f, 0, 0, 1, 0, 1, 1, 0}, {-1, 1, 0.4f, 0, 0, 1, 0, 0, 1, 0},
        {0, -1, 0.4f, 0, 0, 1, 1, 1, 1, 0}, {0, 1, 0.4f, 0, 0, 1, 1, 0, 1, 0}};
    drawPair(service(), *target, 2, 2, opaqueConstants, left, 4, sizeof(UvNormVertex),
        {{0, texture->getTexture()}, {1, frame.getTexture()}});

    // UV set 1, half opaque, in front everywhere: gathered into the transparent layer.
    DrawConstants glassValues;
    // This alpha alone makes the surface translucent, as texture and vertices are fully opaque.
    // White times 0.5 gives the 0.5 expected in each channel of the layer.
    glassValues.alpha = 0.5f;
    Media::ConstantBufferCommon glassConstants(sizeof glassValues);
    glassConstants.update(&glassValues);
    // Depth 0.7 is in front of the opaque 0.4, so the layer must be filled over the left half as
    // well as the right.
    const UvVertex glass[4] = {{-1, -1, 0.7f, 0, 1, 1, 0}, {-1, 1, 0.7f, 0, 0, 1, 0}, {1, -1, 0.7f, 1, 1, 1, 0},
        {1, 1, 0.7f, 1, 0, 1, 0}};
    drawPair(service(), *target, 1, 1, glassConstants, glass, 4, sizeof(UvVertex),
        {{0, texture->getTexture()}, {1, frame.getTexture()}});

    auto half = [](int32_t x) { return x < int32_t(kSide / 2); };
    expectNear(readFrame(*target), ShaderPixelReference::generate(kSide, kSide, [&](int32_t x, int32_t) {
        return half(x) ? Texel{1, 1, 1, 1} : Texel{0, 0, 0, 0};
    }), "opaque textured colour");
    expectNear(readBack(target->getWorkBuffer()), ShaderPixelReference::generate(kSide, kSide, [](int32_t, int32_t) {
        return Texel{0.5f, 0.5f, 0.5f, 0.5f};
    }), "transparent layer");
    // The left half holds the normal (0, 0, 1) with the shine. The right half, covered only by the
    // glass, keeps -1 in the fourth channel, which shows that translucent surfaces leave the
    // normals alone.
    expectNear(readBack(target->getWorkBufferFloatA()), ShaderPixelReference::generate(kSide, kSide,
        [&](int32_t x, int32_t) { return half(x) ? Texel{0, 0, 1, 0.25f} : Texel{0, 0, 0, -1}; }), "normals");
}

TEST_F(ShaderDraw3DLayerPixelTest, ShadowMapsKeepTheNearestHalfOpaqueDepth)
{
    // Depth from the light with its square, into a two-channel float map cleared to 1.
    Media::ResourceBuffer shadow(kSide, kSide, Platform::GpuFormat::kRG32F);
    const float one[4] = {1, 1, 1, 1};
    // In the shadow map the smaller depth is the nearer one, the reverse of the frame's depth
    // test. A start value of 1 lies behind every polygon drawn here.
    shadow.clear(one);
    // Gives the draw a render target to be bound to; the result under test goes to the storage
    // image, and this buffer is not read.
    Media::ResourceBuffer colourTarget(kSide, kSide);
    const FloatImage opaque = ShaderPixelReference::generate(4, 4, [](int32_t, int32_t) { return Texel{1, 1, 1, 1}; });
    auto texture = upload(opaque);
    bindSampler(1);

    DrawConstants values;
    Media::ConstantBufferCommon constants(sizeof values);
    constants.update(&values);
    // With an identity matrix for the light, the z of each vertex arrives unchanged as its depth
    // from the light.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Media::ConstantBufferCommon lightConstants(sizeof identity);
    lightConstants.update(identity);

    // Binds everything by hand because these draws need a second constant buffer for the light and
    // the shadow map as a storage image. The vertex and pixel indices must be a matching pair: 8
    // with 9 for coloured, 7 with 8 for textured polygons.
    auto draw = [&](size_t vertexIndex, size_t pixelIndex, const void* vertices, uint32_t stride) {
        Media::VertexShader vertexShader;
        vertexShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex.at(vertexIndex));
        Media::PixelShader pixelShader;
        pixelShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel.at(pixelIndex));
        auto& context = service().context();
        auto lock = context.lock();
        context.setConstantBuffer(0, &constants.get());
        context.setConstantBuffer(1, &lightConstants.get());
        context.setTexture(0, texture->getTexture());
        service().setRenderTarget(colourTarget);
        shadow.createUnorderedAccessView();
        context.setStorageImage(0, shadow.getTexture());
        service().bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
        service().bindBlendState(blendState(4), nullptr);
        service().bindVertexShader(&vertexShader);
        service().bindPixelShader(&pixelShader);
        context.setVertices(vertices, 4, stride, Platform::GpuTopology::TriangleStrip);
        context.draw(4);
        // Unbinds the shadow map after each draw, so that it is free for the read-back at the end.
        context.setStorageImage(0, nullptr);
        context.setTexture(0, nullptr);
        service().unbindRenderTarget();
    };
    // Coloured: the left half at 0.4, then everything at 0.7 (kept only where nothing is
    // nearer), then a faint polygon at 0.2 that casts no shadow.
    const auto left = colourRectangle(-1, -1, 0, 1, 0.4f, {1, 1, 1, 1});
    const auto all = colourRectangle(-1, -1, 1, 1, 0.7f, {1, 1, 1, 1});
    // Nearer than both earlier polygons, so only its alpha of 0.3, below one half, can keep it out
    // of the map.
    const auto faint = colourRectangle(-1, -1, 1, 1, 0.2f, {1, 1, 1, 0.3f});
    for (const auto* quad : {&left, &all, &faint})
        draw(8, 9, quad->data(), sizeof(ColVertex));
    // Textured: the top half at 0.1 with full opacity, the whole at 0.05 with 0.4.
    const UvVertex top[4] = {{-1, 0, 0.1f, 0, 1, 1, 0}, {-1, 1, 0.1f, 0, 0, 1, 0}, {1, 0, 0.1f, 1, 1, 1, 0},
        {1, 1, 0.1f, 1, 0, 1, 0}};
    // The texture is opaque, so the vertex alpha of 0.4 is what drops this polygon below one half.
    // Were it kept, 0.05 would win everywhere.
    const UvVertex weak[4] = {{-1, -1, 0.05f, 0, 1, 0.4f, 0}, {-1, 1, 0.05f, 0, 0, 0.4f, 0},
        {1, -1, 0.05f, 1, 1, 0.4f, 0}, {1, 1, 0.05f, 1, 0, 0.4f, 0}};
    for (const auto* quad : {top, weak})
        draw(7, 8, quad, sizeof(UvVertex));

    std::vector<float> moments(kSide * kSide * 2);
    // Each pixel holds two floats, depth and square, so a row takes kSide * 8 bytes.
    shadow.readBack(moments.data(), kSide * 8);
    for (int32_t y = 0; y < int32_t(kSide); ++y)
        for (int32_t x = 0; x < int32_t(kSide); ++x) {
            // Row 0 is the top, where the textured polygon at 0.1 beats both coloured ones. Below
            // it the left half keeps 0.4 and the right half 0.7, with squares 0.01, 0.16 and 0.49.
            const float z = y < int32_t(kSide / 2) ? 0.1f : x < int32_t(kSide / 2) ? 0.4f : 0.7f;
            const size_t at = (size_t(y) * kSide + size_t(x)) * 2;
            EXPECT_FLOAT_EQ(moments[at], z) << x << "," << y;
            EXPECT_NEAR(moments[at + 1], z * z, 1e-6f) << x << "," << y;
        }
}
