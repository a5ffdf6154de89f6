// Drawing inside a camera scope, called as the object tasks of a camera's layers call it:
// the depth buffer hides what lies behind an opaque surface whatever the order of drawing,
// a translucent surface waits in the translucent layer until the closing pass puts it over
// the frame where nothing opaque is in front, and the lighting pass multiplies the lit
// surfaces by the light they receive.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/Scene.h"
#include "effect/EffectItem.h"
#include "effect/object/VideoOutput.h"
#include "OutputTestSupport.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"

namespace {

using GpuTest::Pixel;

constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 24;

const Pixel kRed{1, 0, 0, 1};
const Pixel kHalfBlue{0, 0, 0.5f, 0.5f};
const Pixel kClear{0, 0, 0, 0};

// A 16 x 16 shadow map as the lighting pass promises to soften it: weights 1 4 6 4 1 each
// way, texels outside read as far.
std::vector<std::array<float, 2>> binomialFiltered(const std::vector<std::array<float, 2>>& drawn)
{
    std::vector<std::array<float, 2>> expected(16 * 16);
    const float weights[5] = {1, 4, 6, 4, 1};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 2; ++c) {
                float sum = 0;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) {
                        const int u = x + i, v = y + j;
                        const float texel = u < 0 || v < 0 || u >= 16 || v >= 16 ? 1.0f : drawn[size_t(v * 16 + u)][c];
                        sum += weights[i + 2] * weights[j + 2] / 256.0f * texel;
                    }
                expected[size_t(y * 16 + x)][c] = sum;
            }
    return expected;
}

class CameraScopeDrawTest : public OutputTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        scene->width = int32_t(kWidth);
        scene->height = int32_t(kHeight);
        target.createTexture2D(kWidth, kHeight);
        const float clear[4] = {0, 0, 0, 0};
        service().context().clear(*target.getTexture(), clear);
        // The scope's buffers as a camera opens them: depths 0, no colour, no normals.
        target.getWorkBufferR32A().clear(clear);
        target.getWorkBufferR32B().clear(clear);
        target.getWorkBuffer().clear(clear);
        const float noNormal[4] = {0, 0, 0, -1};
        target.getWorkBufferFloatA().clear(noNormal);
        target.getWorkBufferFloatB().clear(noNormal);
        target.getTranslucentTiles().clear(clear);
        target.litExtents.clear();
        target.shadowExtents.clear();
        // A camera that sees as the plain perspective does.
        camera = std::make_shared<Render::ScopeRecord>();
        camera->object = std::make_shared<Edit::Object>();
        camera->viewProjection = Render::RenderSection::getScreenProjection(0, 0, kWidth, kHeight);
        camera->hasViewProjection = true;
    }

    // A w x h picture of one colour drawn by the standard output at (x, y, z) in the scope.
    void draw(uint32_t w, uint32_t h, Pixel colour, float x, float y, float z) { drawWith(w, h, colour, x, y, z, 0); }
    void drawWith(uint32_t w, uint32_t h, Pixel colour, float x, float y, float z, int32_t blendMode,
        int32_t billboard = 0, float rotationY = 0)
    {
        Edit::ObjectRef object = scene->createObject(int32_t(objects++), 0, 99);
        auto output = std::make_shared<Effect::VideoOutput>();
        object->effects = {output};
        scene->rebuild();
        Render::RenderSection section(scene.get(), 0);
        section.setObject(object);
        section.makeSectionList(Render::RenderSection::kVideo);
        section.state.target = &target;
        section.state.camera = camera->object;
        section.cameraScope = camera;
        section.state.x = x;
        section.state.y = y;
        section.state.z = z;
        section.state.blendMode = blendMode;
        section.state.billboard = billboard;
        section.state.rotationY = rotationY;
        auto image = makeBuffer(w, h, [&](uint32_t, uint32_t) { return colour; });
        output->outputVideo(section, target, *image);
        lastSection = section;
    }

    std::vector<Pixel> frame()
    {
        auto copy = target.copyToResourceBuffer(true);
        return readPixels(*copy);
    }
    static Pixel at(const std::vector<Pixel>& pixels, uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; }
    // A shadowing light straight in front (towards -z) of the given strength, its window 32
    // wide and 100 deep: a surface at z 0 lies at depth 1 / 100 + 0.5 in its map.
    static Media::LightSource frontLight(float strength)
    {
        Media::LightSource light;
        light.type = 2;
        light.pos[2] = -1;
        light.col[0] = light.col[1] = light.col[2] = light.col[3] = strength;
        light.range = 32;
        light.depth = 100;
        return light;
    }
    // The light alone, with one empty shadow map.
    void lightOnly(const Media::LightSource& light)
    {
        target.lights = {light};
        target.shadowBuffers.clear();
        target.shadowBuffers.resize(1);
    }

    std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(0, 0);
    Media::RenderBuffer target{10, {}};
    std::shared_ptr<Render::ScopeRecord> camera;
    Render::RenderSection lastSection;
    uint32_t objects = 0;
};

TEST_F(CameraScopeDrawTest, OpaqueSurfacesHideWhatLiesBehindAndTheClosingPassBringsTheTranslucentLayer)
{
    // A red square at z 0 on the left; a half-transparent blue rectangle 100 further back
    // reaching under it from the right.
    for (bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red first" : "blue first");
        SetUp();
        if (redFirst)
            draw(6, 6, kRed, -4, 0, 0);
        draw(14, 10, kHalfBlue, 2, 0, 100);
        if (!redFirst)
            draw(6, 6, kRed, -4, 0, 0);

        std::vector<Pixel> pixels = frame();
        EXPECT_TRUE(near(at(pixels, 10, 12), kRed));
        EXPECT_TRUE(near(at(pixels, 13, 12), kRed)) << "the blue behind stays hidden";
        EXPECT_TRUE(near(at(pixels, 20, 12), kClear)) << "translucent: kept aside until the scope closes";

        Effect::VideoOutput closer;
        closer.closeCameraScope(target);
        pixels = frame();
        EXPECT_TRUE(near(at(pixels, 10, 12), kRed));
        EXPECT_TRUE(near(at(pixels, 13, 12), kRed));
        EXPECT_TRUE(near(at(pixels, 20, 12), kHalfBlue));
        EXPECT_TRUE(near(at(pixels, 28, 12), kClear));
        EXPECT_TRUE(near(at(pixels, 20, 3), kClear));
    }
}

// An opaque surface drawn in front of the translucent layer empties it there: a translucent
// surface later drawn in front of both goes over the opaque one alone.
TEST_F(CameraScopeDrawTest, AnOpaqueSurfaceInFrontEmptiesTheTranslucentLayerBehindIt)
{
    const Pixel halfGreen{0, 0.5f, 0, 0.5f};
    draw(14, 10, kHalfBlue, 2, 0, 100);
    draw(6, 6, kRed, -4, 0, 0);
    draw(4, 4, halfGreen, -4, 0, -100);
    Effect::VideoOutput closer;
    closer.closeCameraScope(target);
    const std::vector<Pixel> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 12, 12), Pixel{0.5f, 0.5f, 0, 1})) << "green over red, no blue";
    EXPECT_TRUE(near(at(pixels, 20, 12), kHalfBlue)) << "the layer keeps what no opaque surface covers";
}

TEST_F(CameraScopeDrawTest, TheLightingPassMultipliesLitSurfacesByTheAmbientLight)
{
    Media::LightSource ambient;
    ambient.type = 0;
    ambient.col[0] = ambient.col[1] = ambient.col[2] = 0.5f;
    ambient.col[3] = 0.0f; // an ambient light adds nothing to the directional factor
    target.lights = {ambient};
    draw(6, 6, kRed, -4, 0, 0);
    Effect::VideoOutput lighter;
    const std::array<std::array<float, 3>, 4> rays{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    lighter.applyCameraLights(lastSection, target, rays);
    const std::vector<Pixel> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 10, 12), Pixel{0.5f, 0, 0, 1}));
    EXPECT_TRUE(near(at(pixels, 20, 12), kClear)) << "no surface there: nothing lit";
}

// Each surface pixel is lit once however the lit objects' rectangles overlap, touch or nest.
TEST_F(CameraScopeDrawTest, EachPixelIsLitOnceWhereLitObjectsOverlap)
{
    Media::LightSource ambient;
    ambient.type = 0;
    ambient.col[0] = ambient.col[1] = ambient.col[2] = 0.5f;
    ambient.col[3] = 0.0f;
    struct Square {
        uint32_t size;
        float x, y, z;
    };
    const std::vector<std::vector<Square>> arrangements{
        {{8, -2, 0, 0}, {8, 2, 2, 10}},                    // overlapping, one behind
        {{6, -3, 0, 0}, {6, 3, 0, 0}, {6, 0, 6, 0}},        // touching side by side and below
        {{12, 0, 0, 10}, {4, 0, 0, 0}},                    // nested
        {{4, -10, -6, 0}, {4, 10, 6, 0}, {10, 0, 0, 20}},  // apart, joined by a third
    };
    for (size_t i = 0; i < arrangements.size(); ++i) {
        SCOPED_TRACE(i);
        SetUp();
        target.lights = {ambient};
        for (const Square& q : arrangements[i])
            draw(q.size, q.size, kRed, q.x, q.y, q.z);
        Effect::VideoOutput lighter;
        const std::array<std::array<float, 3>, 4> rays{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
        lighter.applyCameraLights(lastSection, target, rays);
        const std::vector<Pixel> pixels = frame();
        size_t lit = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (const Pixel p = at(pixels, x, y); p[3] > 0.99f) {
                    EXPECT_TRUE(near(p, Pixel{0.5f, 0, 0, 1})) << x << ", " << y;
                    ++lit;
                }
        EXPECT_GT(lit, 30u);
    }
}

// The translucent layer is lit where its surfaces lie, in whichever 16 x 16 tile of the
// frame (the right and bottom ones cut short by the frame's edge).
TEST_F(CameraScopeDrawTest, TheLightingPassLightsTheTranslucentLayerWhereverItHoldsASurface)
{
    Media::LightSource ambient;
    ambient.type = 0;
    ambient.col[0] = ambient.col[1] = ambient.col[2] = 0.5f;
    ambient.col[3] = 0.0f;
    target.lights = {ambient};
    const Pixel halfGreen{0, 0.5f, 0, 0.5f};
    draw(14, 10, kHalfBlue, 2, 2, 0);  // x 11 to 25, y 9 to 19: all four tiles
    draw(4, 4, halfGreen, 12, 9, 50);  // x 25.5 to 29.3, y 18.7 to 22.5: the bottom-right tile only
    draw(4, 4, kRed, -12, -8, 0);      // x 2 to 6, y 2 to 6: opaque, top-left
    Effect::VideoOutput lighter;
    const std::array<std::array<float, 3>, 4> rays{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    lighter.applyCameraLights(lastSection, target, rays);
    lighter.closeCameraScope(target);
    const std::vector<Pixel> pixels = frame();
    const Pixel litBlue{0, 0, 0.25f, 0.5f}, litGreen{0, 0.25f, 0, 0.5f};
    for (const auto& [x, y] : {std::pair{12, 10}, {20, 10}, {12, 18}, {24, 18}})
        EXPECT_TRUE(near(at(pixels, uint32_t(x), uint32_t(y)), litBlue)) << x << ", " << y;
    EXPECT_TRUE(near(at(pixels, 28, 21), litGreen));
    EXPECT_TRUE(near(at(pixels, 4, 4), Pixel{0.5f, 0, 0, 1}));
    EXPECT_TRUE(near(at(pixels, 20, 21), kClear));
}

TEST_F(CameraScopeDrawTest, ADirectionalLightAddsItsDiffuseAndSpecularTermsByTheRaysAndTheShine)
{
    // Light and view both straight at the surface: H = L = V = N, so the specular term is
    // the distribution at its peak for the object's glossiness (0.7 by default).
    Media::LightSource light;
    light.type = 1;
    light.pos[2] = -1;
    light.col[0] = light.col[1] = light.col[2] = 0.2f;
    light.col[3] = 0.5f; // the ambient factor of a directional light
    target.lights = {light};
    drawWith(6, 6, kRed, -4, 0, 0, 0);
    Effect::VideoOutput lighter;
    const std::array<std::array<float, 3>, 4> rays{{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
    lighter.applyCameraLights(lastSection, target, rays);

    const float roughness = (1.0f - 0.7f) * (1.0f - 0.7f);
    const float a = roughness * roughness;
    const float fresnel = 0.04f, distribution = 1.0f / a, visibility = 0.5f / (2.0f + 0.00001f);
    const float light0 = 0.2f * ((1.0f - fresnel) + fresnel * distribution * visibility);
    const float expected = 0.5f + light0;
    EXPECT_TRUE(near(at(frame(), 10, 12), Pixel{expected, 0, 0, 1}, 4.0f / 1024));
}

TEST_F(CameraScopeDrawTest, PlainLitObjectsCastShadowsIntoTheMapsOfShadowingLights)
{
    const int32_t sizeBefore = service().ShadowBufferSize;
    service().ShadowBufferSize = 16;
    const Media::LightSource light = frontLight(1);
    auto shadowMap = [&] {
        auto& map = target.getShadowBuffer(0);
        std::vector<std::array<float, 2>> texels(16 * 16);
        map.readBack(texels.data(), 16 * 8);
        return texels;
    };
    for (int32_t mode : {0, 3}) {
        SCOPED_TRACE(mode);
        SetUp();
        lightOnly(light);
        drawWith(6, 6, kRed, -4, 0, 0, mode);
        const auto texels = shadowMap();
        // The square spans x -7 to -1 and y -3 to 3: map columns 5 to 7, rows 7 to 9.
        const auto middle = texels[8 * 16 + 6];
        if (mode == 0) {
            EXPECT_NEAR(middle[0], 0.51f, 1e-5f);
            EXPECT_NEAR(middle[1], 0.51f * 0.51f, 1e-5f);
        } else {
            EXPECT_EQ(middle[0], 1.0f) << "a blended object casts no shadow";
        }
        EXPECT_EQ(texels[0][0], 1.0f);
        EXPECT_EQ(texels[8 * 16 + 12][0], 1.0f);
    }
    service().ShadowBufferSize = sizeBefore;
}

TEST_F(CameraScopeDrawTest, TheLightingPassReadsTheShadowMapSoftenedByTheBinomialFilterAndDarkensShadowedSurfaces)
{
    // A light from the right and the front over a surface filling the frame at z 0, and a
    // square 10 in front of it on the right: its shadow falls on the surface to its left.
    const int32_t sizeBefore = service().ShadowBufferSize;
    service().ShadowBufferSize = 16;
    Media::LightSource light;
    light.type = 2;
    light.pos[0] = 0.6f;
    light.pos[2] = -0.8f;
    light.col[0] = light.col[1] = light.col[2] = 0.5f;
    light.col[3] = 0.5f;
    light.range = 32;
    light.depth = 100;
    target.lights = {light};
    target.shadowBuffers.resize(1);
    draw(kWidth, kHeight, kRed, 0, 0, 0);
    draw(6, 6, kRed, 6, 0, -10);

    auto readMap = [&] {
        std::vector<std::array<float, 2>> texels(16 * 16);
        target.getShadowBuffer(0).readBack(texels.data(), 16 * 8);
        return texels;
    };
    const auto expected = binomialFiltered(readMap());

    Effect::VideoOutput lighter;
    const std::array<std::array<float, 3>, 4> rays{{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
    lighter.applyCameraLights(lastSection, target, rays);
    const auto softened = readMap();
    for (size_t t = 0; t < expected.size(); ++t) {
        EXPECT_NEAR(softened[t][0], expected[t][0], 1e-5f) << "texel " << t;
        EXPECT_NEAR(softened[t][1], expected[t][1], 1e-5f) << "texel " << t;
    }

    const std::vector<Pixel> pixels = frame();
    const Pixel shadowed = at(pixels, 14, 12), open = at(pixels, 2, 12);
    EXPECT_LT(shadowed[0], open[0] - 0.1f) << "the square shadows the surface to its left";
    EXPECT_GE(shadowed[0], 0.5f - 1.0f / 512) << "the ambient part stays";
    service().ShadowBufferSize = sizeBefore;
}

TEST_F(CameraScopeDrawTest, AShadowOfPartOfTheMapIsSoftenedAsTheWholeMapWouldBe)
{
    // The passes run near what the draws reached only; the texels around must come out as
    // a filter of the whole map gives them, wherever the shadow lies.
    const int32_t sizeBefore = service().ShadowBufferSize;
    service().ShadowBufferSize = 16;
    const Media::LightSource light = frontLight(0.5f);
    for (float x : {-4.0f, -13.0f, 9.0f}) {
        SCOPED_TRACE(x);
        SetUp();
        lightOnly(light);
        // Something the map's scratch pictures held before.
        auto& between = Resource::ResourceService::Get().shaders().draw3D().shadowBetween;
        between = std::make_unique<Media::ResourceBuffer>(16, 16, Platform::GpuFormat::kRG32F);
        const float stale[4] = {0.25f, 0.25f, 0, 0};
        between->clear(stale);
        draw(4, 4, kRed, x, 2, 0);
        std::vector<std::array<float, 2>> drawn(16 * 16);
        target.getShadowBuffer(0).readBack(drawn.data(), 16 * 8);
        const auto expected = binomialFiltered(drawn);

        Effect::VideoOutput lighter;
        const std::array<std::array<float, 3>, 4> rays{{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}}};
        lighter.applyCameraLights(lastSection, target, rays);
        std::vector<std::array<float, 2>> softened(16 * 16);
        target.getShadowBuffer(0).readBack(softened.data(), 16 * 8);
        for (size_t t = 0; t < expected.size(); ++t) {
            EXPECT_NEAR(softened[t][0], expected[t][0], 1e-5f) << "texel " << t;
            EXPECT_NEAR(softened[t][1], expected[t][1], 1e-5f) << "texel " << t;
        }
    }
    service().ShadowBufferSize = sizeBefore;
}

TEST_F(CameraScopeDrawTest, EveryPixelALitObjectCoversIsLitAlsoWhereItReachesBehindTheEye)
{
    // The lighting pass runs where the lit draws reached: a square, a plane turned so far
    // that part of it lies behind the eye, and both.
    Media::LightSource ambient;
    ambient.type = 0;
    ambient.col[0] = ambient.col[1] = ambient.col[2] = 0.5f;
    ambient.col[3] = 0.0f;
    struct Case {
        bool square, plane;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.square << c.plane);
        SetUp();
        target.lights = {ambient};
        if (c.plane)
            drawWith(4000, 8, kRed, 0, 6, 0, 0, 0, 80);
        if (c.square)
            drawWith(6, 6, kRed, -6, -4, 0, 0);
        Effect::VideoOutput lighter;
        const std::array<std::array<float, 3>, 4> rays{{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
        lighter.applyCameraLights(lastSection, target, rays);
        const std::vector<Pixel> pixels = frame();
        // Red drawn unlit would be as strong as its alpha; lit, it is half that.
        size_t lit = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const Pixel p = at(pixels, x, y);
                EXPECT_LE(p[0], 0.5f * p[3] + 1.0f / 256) << x << ", " << y;
                lit += p[3] > 0.9f;
            }
        EXPECT_GE(lit, (c.square ? 36u : 0u) + (c.plane ? 8u : 0u));
    }
}

TEST_F(CameraScopeDrawTest, AnObjectFacingTheCameraTurnsAcrossItsLineOfSight)
{
    // The camera looks at the origin from 60 degrees to the right: a 16-wide object facing
    // it turns about its vertical axis and shows about half its width here.
    const Pixel kWhite{1, 1, 1, 1};
    struct Case {
        int32_t billboard;
        bool narrow;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{3, true}}) {
        SCOPED_TRACE(c.billboard);
        SetUp();
        camera->eye = {1024.0f * std::sin(1.0471976f), 0.0f, -1024.0f * std::cos(1.0471976f)};
        drawWith(16, 8, kWhite, 0, 0, 0, 0, c.billboard);
        EXPECT_EQ(lastSection.drawn, c.billboard != 0) << "the handle becomes a point";
        const std::vector<Pixel> pixels = frame();
        EXPECT_TRUE(near(at(pixels, 13, 12), kWhite));
        EXPECT_TRUE(near(at(pixels, 18, 12), kWhite));
        EXPECT_TRUE(near(at(pixels, 10, 12), c.narrow ? kClear : kWhite));
        EXPECT_TRUE(near(at(pixels, 21, 12), c.narrow ? kClear : kWhite));
    }
}

} // namespace
