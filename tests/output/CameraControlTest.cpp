// The camera control's arithmetic (focal length, matrices, orbit drags, grid limits), the
// camera lights' records and the light bloom drawn against a CPU reference.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/Scene.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/object/CameraControl.h"
#include "effect/object/CameraLight.h"
#include "effect/object/CameraLightAmbient.h"
#include "effect/object/CameraLightBloom.h"
#include "effect/object/FigureLoad.h"
#include "effect/object/VideoOutput.h"
#include "OutputTestSupport.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"
#include "render/RenderSeams.h"
#include "resource/ShaderTables.h"
#include "shader/BlendStateList.h"
#include "undo/UpdateFlags.h"

namespace {

using Effect::CameraControl;
using Effect::CameraLight;
using GpuTest::Pixel;

// The focal length is half the image height divided by the tangent of half the angle: 540 / tan
// 30° is 935.3, and 120 / tan 45° is 120. An angle of 0 can't be divided this way and selects
// 1024.
TEST(CameraControlMath, FocalLengthFollowsTheFieldOfView)
{
    EXPECT_NEAR(CameraControl::focalLength(60, 1080), 935.3f, 0.05f);
    EXPECT_EQ(CameraControl::focalLength(0, 1080), 1024.0f) << "0 is the default";
    EXPECT_NEAR(CameraControl::focalLength(90, 240), 120.0f, 1e-3f);
}

TEST(CameraControlMath, TheDefaultCameraSeesAsThePlainPerspective)
{
    // An untouched record has to give the same matrix as the screen projection used without a
    // camera, so adding a default camera doesn't shift the picture.
    const CameraControl::Record record;
    const Render::RowMatrix camera = CameraControl::cameraMatrix(record, 320, 240);
    const Render::RowMatrix plain = Render::RenderSection::getScreenProjection(0, 0, 320, 240);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera.at(r, c), plain.at(r, c), 1e-5f) << r << "," << c;
}

// With eye and target on one point there is no viewing direction to normalise. The view then has
// to equal that of a target one unit further along z.
TEST(CameraControlMath, AnEyeOnItsTargetLooksAlongZ)
{
    CameraControl::Record onTarget;
    onTarget.eye = {10, 20, 30, 1};
    onTarget.target = {10, 20, 30, 1};
    CameraControl::Record along = onTarget;
    along.target = {10, 20, 31, 1};
    const Render::RowMatrix a = CameraControl::viewMatrix(onTarget), b = CameraControl::viewMatrix(along);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.at(r, c), b.at(r, c), 1e-6f);
}

TEST(CameraControlMath, FreeViewDrawsWithTheScenesCamera)
{
    CameraControl::Record own;
    own.eye = {5, 6, 7, 1};
    own.target = {5, 6, 7, 1};
    // A null scene camera means the record's own values are used. Only the degenerate target
    // changes, from z 7 to z 8.
    const auto plain = CameraControl::recordInUse(own, nullptr);
    EXPECT_EQ(plain.eye, own.eye);
    EXPECT_EQ(plain.target, (std::array<float, 4>{5, 6, 8, 1})) << "a target on the eye moves along +z";
    // Starts from the default view and changes three values: index 0 arrives as the eye's x, 12 as
    // the roll and 13 as the focal length. The own eye of (5, 6, 7) has no influence on the
    // result.
    Edit::Scene::Camera free = Edit::Scene::kDefaultCamera;
    free[0] = 300;
    free[12] = 15;
    free[13] = 2000;
    const auto viewed = CameraControl::recordInUse(own, &free);
    EXPECT_EQ(viewed.eye, (std::array<float, 4>{300, 0, -1024, 1}));
    EXPECT_EQ(viewed.target, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(viewed.roll, 15.0f);
    EXPECT_EQ(viewed.focal, 2000.0f);
}

TEST(CameraControlMath, CornerRaysPointFromTheImageRectangleToTheEye)
{
    const CameraControl::Record record;
    const auto rays = CameraControl::cornerRays(record, 2048, 2048);
    // The eye 1024 in front, the corners 1024 to each side at the focal distance.
    const float s = 1.0f / std::sqrt(3.0f);
    // The rays run from corner to eye. From the corner (-1024, -1024, 0) to the eye (0, 0, -1024)
    // is (1024, 1024, -1024), which normalises to (s, s, -s). The order goes on with the corners
    // at +x -y, +x +y and -x +y.
    const float expected[4][3] = {{s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(rays[i][c], expected[i][c], 1e-5f) << i << "," << c;
}

TEST(CameraControlMath, OrbitDragsKeepThePolarAngleAndTheDistanceInRange)
{
    const CameraControl::Orbit start{1.5f, 0.0f, 100.0f};
    // The polar angle stops 0.001 short of 0 and of pi. At either pole the view would run parallel
    // to the vertical axis and the azimuth would lose its meaning.
    EXPECT_FLOAT_EQ(CameraControl::orbitDrag(start, 0, -100000, false).polar, 0.001f);
    EXPECT_FLOAT_EQ(CameraControl::orbitDrag(start, 0, 100000, false).polar, 3.1405928f);
    const auto turned = CameraControl::orbitDrag(start, 100, 0, false);
    // A horizontal drag turns by 2 pi * 0.0005 per unit, so 100 units are about 0.314 radians, and
    // it leaves the polar angle alone.
    EXPECT_NEAR(turned.azimuth, 100 * 2 * 3.14159265f * 0.0005f, 1e-6f);
    EXPECT_FLOAT_EQ(turned.polar, start.polar);
    // With the last argument true the vertical drag changes the distance instead of the angle. It
    // can't fall below 4; a drag of 2 takes 100 to 116.
    EXPECT_FLOAT_EQ(CameraControl::orbitDrag(start, 0, -1000, true).distance, 4.0f);
    EXPECT_FLOAT_EQ(CameraControl::orbitDrag(start, 0, 2, true).distance, 116.0f);
    // Straight in front of the target at azimuth 0 and a right polar angle.
    const auto eye = CameraControl::orbitEye({1, 2, 3}, {1.5707964f, 0, 10});
    EXPECT_NEAR(eye[0], 1, 1e-5f);
    EXPECT_NEAR(eye[1], 2, 1e-5f);
    // The eye is the target plus the distance along the orbit direction, here +z: 3 + 10 = 13.
    EXPECT_NEAR(eye[2], 13, 1e-5f);
}

TEST(CameraControlMath, TheGridIsSkippedForANonPositiveStepOrTooManyLines)
{
    // Two sets of lines cover -10000 to 10000: 20000 / 200 + 1 = 101 each, 202 together. A count
    // that is too high gives 0, not a shortened grid: 8002 still passes, 10002 doesn't.
    EXPECT_EQ(CameraControl::gridLineCount(200, 10000), 202);
    EXPECT_EQ(CameraControl::gridLineCount(0, 10000), 0);
    EXPECT_EQ(CameraControl::gridLineCount(-5, 10000), 0);
    EXPECT_EQ(CameraControl::gridLineCount(2, 10000), 0) << "20002 lines";
    EXPECT_EQ(CameraControl::gridLineCount(4, 10000), 0) << "10002 lines";
    EXPECT_EQ(CameraControl::gridLineCount(5, 10000), 8002);
}

TEST(CameraLights, DirectionsFollowLatitudeLongitudeAndTilt)
{
    struct Case {
        float latitude, longitude, tilt;
        std::array<float, 3> direction;
    };
    // Without any angle the direction is -z. Latitude tips it towards -y, longitude turns it
    // towards +x, and tilt on its own leaves it where it is.
    const Case cases[] = {
        {0, 0, 0, {0, 0, -1}},
        {90, 0, 0, {0, -1, 0}},
        {-90, 0, 0, {0, 1, 0}},
        {0, 90, 0, {1, 0, 0}},
        {0, 0, 90, {0, 0, -1}},
        {0, 180, 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const auto d = CameraLight::direction(c.latitude, c.longitude, c.tilt);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(d[i], c.direction[i], 1e-5f) << c.latitude << " " << c.longitude << " " << c.tilt;
    }
}

TEST(CameraLights, RecordsCarryTheColourTimesBrightnessAndWhatIsLeftOfTheAmbientTerm)
{
    const std::array<float, 4> colour{1.0f, 0.5f, 0.0f, 1.0f};
    // Brightness is a percentage: 150 scales the colour by 1.5, so 0.5 becomes 0.75. The fourth
    // value is what remains of 1 after the brightness, here 1 - 1.5, held at 0.
    const auto strong = CameraLight::makeRecord({0, 0, -1}, 150, colour, true, 20000);
    EXPECT_EQ(strong.type, 2);
    EXPECT_FLOAT_EQ(strong.col[3], 0.0f) << "clamped";
    EXPECT_FLOAT_EQ(strong.col[0], 1.5f);
    EXPECT_FLOAT_EQ(strong.col[1], 0.75f);
    EXPECT_EQ(strong.range, 20000.0f);
    EXPECT_EQ(strong.depth, 20000.0f);
    // At 20 percent the remainder is 1 - 0.2 = 0.8. The flag selects the type: 2 with a shadow, 1
    // without.
    const auto weak = CameraLight::makeRecord({0, 0, -1}, 20, colour, false, 1000);
    EXPECT_EQ(weak.type, 1);
    EXPECT_FLOAT_EQ(weak.col[3], 0.8f);
    EXPECT_FLOAT_EQ(weak.col[0], 0.2f);
}

class CameraLightsTarget : public OutputTest::Fixture {};

TEST_F(CameraLightsTarget, TheLightsAppendTheirRecordsAndShadowSlotsToTheFrameTarget)
{
    auto scene = std::make_shared<Edit::Scene>(0, 0);
    Media::RenderBuffer target{10, {}};
    Render::RenderSection section(scene.get(), 0);
    // The section keeps a plain pointer to the target, so the target has to outlive the section;
    // it is declared first for that.
    section.state.target = &target;

    CameraLight parallel;
    // Item 5 is the shadow switch. Turning it off gives type 1 and an empty shadow slot below.
    parallel.items[5]->fromString("0");
    parallel.preInputVideo(section);
    Effect::CameraLightAmbient ambient;
    ambient.preInputVideo(section);

    ASSERT_EQ(target.lights.size(), 2u);
    // A light without a shadow still appends an empty slot, so that a light and its shadow buffer
    // share one index.
    ASSERT_EQ(target.shadowBuffers.size(), 2u);
    EXPECT_FALSE(target.shadowBuffers[0]);
    EXPECT_EQ(target.lights[0].type, 1) << "影を付ける off";
    EXPECT_FLOAT_EQ(target.lights[0].pos[2], -1.0f);
    EXPECT_FLOAT_EQ(target.lights[0].col[0], 0.5f);
    EXPECT_FLOAT_EQ(target.lights[0].col[3], 0.5f);
    // The ambient light is type 0. It keeps the same halved colour as the parallel light, but its
    // fourth value is 0.
    EXPECT_EQ(target.lights[1].type, 0);
    EXPECT_FLOAT_EQ(target.lights[1].col[2], 0.5f);
    EXPECT_FLOAT_EQ(target.lights[1].col[3], 0.0f);

    parallel.updateItemStates();
    const auto& range = static_cast<Effect::EffectItemInteger&>(*parallel.items[6]);
    EXPECT_FALSE(range.enabled) << "影の範囲 follows 影を付ける";
    EXPECT_TRUE(range.shown) << "its row stays, greyed";
    // The change request reports through these flags, which the caller owns; the return value
    // tells whether the light handled the request. A file request isn't for it and gives false.
    Undo::UpdateFlags edit;
    Effect::EffectRequest changed;
    changed.code = Effect::EffectRequest::kItemChanged;
    changed.edit = &edit;
    EXPECT_TRUE(parallel.onRequest(changed));
    EXPECT_TRUE(edit.refreshSetting && edit.refreshSettingState && edit.objectChanged && edit.sceneChanged);
    changed.code = Effect::EffectRequest::kSetFile;
    EXPECT_FALSE(parallel.onRequest(changed));
}

TEST(CameraLightBloomSteps, RadiiOfTheFiveBlursAndTheFourAdditions)
{
    using Step = Effect::CameraLightBloom::Step;
    auto radii = [](int32_t spread) {
        std::vector<std::pair<int32_t, bool>> out;
        for (const Step& s : Effect::CameraLightBloom::steps(spread))
            out.push_back({s.radius, s.add});
        return out;
    };
    using V = std::vector<std::pair<int32_t, bool>>;
    // The radii are the spread divided by 16, 16, 8, 4 and 2, cut to whole numbers: 10 gives 0, 0,
    // 1, 2, 5. The first step only blurs, so five blurs lead to four additions.
    EXPECT_EQ(radii(10), (V{{0, false}, {0, true}, {1, true}, {2, true}, {5, true}}));
    EXPECT_EQ(radii(400), (V{{25, false}, {25, true}, {50, true}, {100, true}, {200, true}}));
    // The spread is rounded to the nearest whole number, with the half going up.
    EXPECT_EQ(Effect::CameraLightBloom::spreadOf(2.5), 3);
    EXPECT_EQ(Effect::CameraLightBloom::spreadOf(2.4), 2);
}

// Draws the bloom on the GPU and computes the same on the CPU. A test calls fill first, which sets
// the target and its size, reads the frame, runs bloom, reads the frame again and compares it with
// reference, which takes the frame read before the bloom.
class CameraLightBloomDraw : public OutputTest::Fixture {
protected:
    // The frame target of that size filled with the pixels.
    void fill(uint32_t width, uint32_t height, const std::function<Pixel(uint32_t, uint32_t)>& f)
    {
        // The size is stored because the blur and the comparison index their flat pixel arrays
        // with w and h.
        w = width;
        h = height;
        target.createTexture2D(w, h);
        auto source = makeBuffer(w, h, f);
        source->createShaderResourceView();
        auto& resources = Resource::ResourceService::Get();
        resources.shaders().image(2).drawResourceToRenderBuffer(target,
            *source, resources.blendStates()[Shader::BlendStateList::kCopy].createResource(), nullptr);
    }
    void fill(const std::function<Pixel(uint32_t, uint32_t)>& f) { fill(24, 16, f); }
    std::vector<Pixel> frame() { return readPixels(*target.copyToResourceBuffer(true)); }
    // Takes the settings as item text. The strength is a percentage, so "500" here corresponds to
    // 5.0 in the reference.
    void bloom(const char* strength, const char* spread)
    {
        Effect::CameraLightBloom effect;
        effect.createCommonResource();
        effect.items[0]->fromString(strength);
        effect.items[1]->fromString(spread);
        auto scene = std::make_shared<Edit::Scene>(0, 0);
        Render::RenderSection section(scene.get(), 0);
        section.state.target = &target;
        effect.controlVideo(section);
    }

    // The bloom on the CPU: bright pass, then the blurs and additions of the steps.
    std::vector<Pixel> reference(const std::vector<Pixel>& in, float s, int32_t r) const
    {
        std::vector<Pixel> a(in.size()), out = in;
        for (size_t i = 0; i < in.size(); ++i) {
            const Pixel& c = in[i];
            // Only luma above 1 glows. The pixel {4, 4, 2} has 1.196 + 2.348 + 0.228 = 3.772, so q
            // is 2.772 and each channel is cut to 1. A pixel with luma 1 or less gives 0.
            const float q = std::max(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] - 1.0f, 0.0f);
            a[i] = {std::min(c[0] * q, 1.0f), std::min(c[1] * q, 1.0f), std::min(c[2] * q, 1.0f), std::min(q, 1.0f)};
        }
        // A box blur in one direction. Running it across and then down gives the square average.
        auto blur = [&](int32_t rho, bool across) {
            std::vector<Pixel> b(a.size());
            for (int32_t y = 0; y < int32_t(h); ++y)
                for (int32_t x = 0; x < int32_t(w); ++x) {
                    Pixel sum{0, 0, 0, 0};
                    for (int32_t k = -rho; k <= rho; ++k) {
                        const int32_t sx = across ? x + k : x, sy = across ? y : y + k;
                        // Samples outside the frame add nothing, yet the sum is still divided by
                        // the full 2 * rho + 1, so the glow loses strength near the edges.
                        if (sx < 0 || sy < 0 || sx >= int32_t(w) || sy >= int32_t(h))
                            continue;
                        for (int c = 0; c < 4; ++c)
                            sum[c] += a[size_t(sy) * w + size_t(sx)][c];
                    }
                    for (int c = 0; c < 4; ++c)
                        b[size_t(y) * w + size_t(x)][c] = sum[c] / float(2 * rho + 1);
                }
            // The result replaces the input, so each step blurs what the step before left and the
            // reach grows by the sum of the radii.
            a = b;
        };
        // The weight grows with the spread: at strength 5, a spread of 40 gives 0.25 and one of
        // 256 gives 1.6.
        const float k = float(r) * s / 800.0f;
        for (const auto& step : Effect::CameraLightBloom::steps(r)) {
            // A radius of 0 would average a single pixel with itself, so the blur is left out. The
            // addition still takes place.
            if (step.radius > 0) {
                blur(step.radius, true);
                blur(step.radius, false);
            }
            if (step.add)
                for (size_t i = 0; i < out.size(); ++i) {
                    for (int c = 0; c < 3; ++c)
                        out[i][c] += a[i][c] * k;
                    // Alpha isn't simply added like the colours: the old alpha is first reduced by
                    // the glow's own coverage.
                    out[i][3] = a[i][3] * k + out[i][3] * (1.0f - a[i][3]);
                }
        }
        return out;
    }

    // Every pixel of the frame against the reference.
    void expectReference(const std::vector<Pixel>& after, const std::vector<Pixel>& expected) const
    {
        // The tolerance is 4/1024 per comparison. ASSERT_TRUE leaves only this helper on the first
        // mismatch; the calling test goes on.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                ASSERT_TRUE(near(after[y * w + x], expected[y * w + x], 4.0f / 1024)) << x << "," << y;
    }

    Media::RenderBuffer target{10, {}};
    uint32_t w = 0, h = 0;
};

TEST_F(CameraLightBloomDraw, ABrightPixelGlowsAsTheReferenceDoes)
{
    auto picture = [](uint32_t x, uint32_t y) {
        if (x >= 11 && x <= 13 && y >= 7 && y <= 9)
            return Pixel{4, 4, 2, 1};
        return Pixel{0.2f, 0.1f, 0.0f, 1};
    };
    // Radii 2, 2, 5, 10 and 20: the widest runs along the lines. Radii 16 to 128: every blur
    // runs along the lines, the first across leaving the rows without a bright pixel alone.
    for (int32_t spread : {40, 256}) {
        SCOPED_TRACE(spread);
        // Refilled on each round, because the bloom draws into the same target and would otherwise
        // glow on top of the last result.
        fill(picture);
        const auto before = frame();
        bloom("500", std::to_string(spread).c_str());
        const auto after = frame();
        expectReference(after, reference(before, 5.0f, spread));
        // The spot ends at column 13, so column 20 in its middle row starts as background and can
        // only brighten through the glow.
        EXPECT_GT(after[8 * w + 20][0], before[8 * w + 20][0] + 0.003f) << "the glow reaches the neighbours";
        EXPECT_GT(after[0][0], before[0][0]) << "and the far rows";
    }
}

// The blurs keep to the bright part grown by each radius in turn: a spot near an edge of a
// wide frame glows as far as the reference says on every side, cut by the edges it nears,
// and leaves the pixels out of its reach as they were.
TEST_F(CameraLightBloomDraw, AnOffCentreSpotGlowsAsFarAsTheReferenceSays)
{
    // The reach is the sum of the five radii. For 40 that is 2 + 2 + 5 + 10 + 20 = 39, so a spot
    // at column 70 leaves columns 0 to 30 alone; for 256 the sum is 256, and 300 - 256 = 44.
    struct Case {
        uint32_t width, height, x, y;
        int32_t spread; // 40: every blur a pixel pass; 256: every blur along the lines
        uint32_t untouched; // the columns from 0 up to this one lie beyond the glow's reach
    };
    const Case cases[] = {{96, 40, 70, 5, 40, 31}, {330, 24, 300, 18, 256, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spread);
        fill(c.width, c.height, [&](uint32_t x, uint32_t y) {
            if (x >= c.x && x <= c.x + 2 && y >= c.y && y <= c.y + 2)
                return Pixel{4, 3, 2, 1};
            // Blue repeats 0, 0.25, 0.5 over the columns, which makes a background that is shifted
            // or smeared show up. Its luma stays below 1, so it doesn't glow itself.
            return Pixel{0.2f, 0.1f, float(x % 3) * 0.25f, 1};
        });
        const auto before = frame();
        bloom("500", std::to_string(c.spread).c_str());
        const auto after = frame();
        expectReference(after, reference(before, 5.0f, c.spread));
        // A pixel in the spot's middle row, an eighth of the spread to its left: column 70 - 5 =
        // 65 in the first case and 300 - 32 = 268 in the second.
        const size_t far = (c.y + 1) * w + c.x - uint32_t(c.spread / 8);
        EXPECT_GT(after[far][0], before[far][0]) << "the glow reaches an eighth of the spread";
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < c.untouched; ++x)
                ASSERT_EQ(after[y * w + x], before[y * w + x]) << x << "," << y;
    }
}

TEST_F(CameraLightBloomDraw, NothingChangesWithoutBrightPixelsOrStrength)
{
    // The brightest columns are pure white with luma 0.299 + 0.587 + 0.114 = 1, right at the
    // threshold, so nothing is left after the subtraction.
    auto picture = [](uint32_t x, uint32_t) { return Pixel{x % 2 ? 1.0f : 0.3f, 1.0f, 1.0f, 1}; };
    fill(picture);
    const auto before = frame();
    bloom("100", "40");
    EXPECT_EQ(frame(), before) << "luma at most 1";
    fill([](uint32_t, uint32_t) { return Pixel{4, 4, 4, 1}; });
    const auto bright = frame();
    // A weight of 0 alone wouldn't do: by the reference's formula the alpha would still be reduced
    // by the glow's coverage. An identical frame needs the steps to have no effect at all.
    bloom("0", "40");
    EXPECT_EQ(frame(), bright) << "強さ 0";
}

// A 64 by 48 scene with the camera on layer 0 from frame 0 to 99. Effects are assigned before
// rebuild is called, here and in place, so that the scene is rebuilt with them in it.
class CameraControlScene : public OutputTest::Fixture {
protected:
    CameraControlScene()
    {
        scene->width = 64;
        scene->height = 48;
        cameraObject = scene->createObject(0, 0, 99);
        cameraObject->effects = {camera};
        scene->rebuild();
    }
    // Builds by hand the section the camera is run with. Both the layer and the object are set,
    // since the tests call the camera directly.
    Render::RenderSection at(int32_t frame)
    {
        Render::RenderSection section(scene.get(), frame);
        section.layer = 0;
        section.setObject(cameraObject);
        return section;
    }
    // An object on the layer drawn by the standard output at (x, y).
    void place(int32_t layer, const char* x, const char* y)
    {
        auto object = scene->createObject(layer, 0, 99);
        auto output = std::make_shared<Effect::VideoOutput>();
        output->items[0]->fromString(x);
        output->items[1]->fromString(y);
        object->effects = {std::make_shared<Effect::FigureLoad>(), output};
        scene->rebuild();
    }

    std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(0, 0);
    std::shared_ptr<CameraControl> camera = std::make_shared<CameraControl>();
    Edit::ObjectRef cameraObject;
};

TEST_F(CameraControlScene, TheTargetFollowsTheObjectOfTheTargetLayerOrTheEye)
{
    place(2, "100", "50");
    camera->items[6]->fromString("10"); // 目標Z
    struct Case {
        const char* layer;
        std::array<float, 4> target;
    };
    // The layer setting counts from 1, with 0 for none, so "3" means index 2. The target's own z
    // of 10 is added to what it follows: the object's (100, 50, 0) gives (100, 50, 10), and the
    // eye's z of -1024 gives -1014.
    const Case cases[] = {
        {"0", {0, 0, 10, 1}},         // none
        {"3", {100, 50, 10, 1}},      // the object on layer index 2
        {"5", {0, 0, 10, 1}},         // an empty layer
        {"1", {0, 0, -1014, 1}},      // its own layer, unmoving: beside the eye
    };
    for (const Case& c : cases) {
        camera->items[8]->fromString(c.layer);
        Render::RenderSection section = at(0);
        const auto record = camera->recordAt(section);
        EXPECT_EQ(record.target, c.target) << c.layer;
        EXPECT_EQ(record.eye, (std::array<float, 4>{0, 0, -1024, 1}));
        EXPECT_EQ(record.focal, 1024.0f);
    }
}

// A camera filter below the camera that moves its eye, as camera scripts do.
struct EyeMover : Effect::EffectBase {
    EyeMover() : EffectBase(u"視点移動テスト", kFilter, kCamera, 4) {}
    void preInputVideo(Render::RenderSection& section) override
    {
        // The assertion guards the access that follows: the scope pointer is filled only while the
        // camera is running its filters.
        ASSERT_TRUE(section.cameraScope) << "the camera is the section's while its filters run";
        section.cameraScope->eye = {0, 0, -2048};
    }
    // The effect has no state of its own, so a new instance serves as a copy.
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<EyeMover>(); }
};

TEST_F(CameraControlScene, CameraFiltersRunInTheBeginCallAndMayMoveTheCamera)
{
    // The filter sits one layer below the camera and covers the same frames, so it is active at
    // frame 0, where the camera runs.
    auto filterObject = scene->createObject(1, 0, 99);
    filterObject->effects = {std::make_shared<EyeMover>()};
    scene->rebuild();
    Render::RenderSection opening = at(0);
    auto scope = std::make_shared<Render::ScopeRecord>();
    scope->object = cameraObject;
    // An opening scope makes this the camera's begin call, and the results are written into that
    // record.
    opening.openingScope = scope;
    camera->controlVideo(opening);
    CameraControl::Record moved;
    moved.eye = {0, 0, -2048, 1};
    // Built from the moved eye. A matrix computed before the filter ran would still hold the
    // default eye at -1024 and fail the comparison.
    const Render::RowMatrix expected = CameraControl::cameraMatrix(moved, 64, 48);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(scope->viewProjection.at(r, c), expected.at(r, c), 1e-5f);
    EXPECT_EQ(scope->eye, (std::array<float, 3>{0, 0, -2048}));
    // The filter changes the eye alone, so the point looked at stays at the origin.
    EXPECT_EQ(scope->lookAt, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(CameraControlScene, TheGuideGridDrawsInPreviewsAndIsSkippedForABadStep)
{
    // The eye 600 above the ground plane, looking down at the origin 30 degrees with a field
    // of view of 90: the grid lies below the horizon at about row 10.
    camera->items[1]->fromString("-600");
    camera->items[10]->fromString("90");
    camera->createCommonResource();
    auto anchors = Render::Seams::makeAnchorList();
    Media::RenderBuffer target{10, {}};
    // The rows of the picture with how many of their pixels the guides cover.
    auto drawn = [&](float step, bool preview) {
        scene->gridStep = step;
        target.createTexture2D(64, 48);
        const float clear[4] = {0, 0, 0, 0};
        service().context().clear(*target.getTexture(), clear);
        Render::RenderSection base = at(0);
        base.state.target = &target;
        // The anchor list is what marks a preview; without one no guides are drawn.
        base.anchorList = preview ? anchors.get() : nullptr;
        auto scope = std::make_shared<Render::ScopeRecord>();
        scope->object = cameraObject;
        Render::RenderSection opening = base;
        opening.openingScope = scope;
        camera->controlVideo(opening);
        EXPECT_FALSE(opening.anchorList) << "the camera's handles come after its end call";
        EXPECT_TRUE(scope->hasViewProjection);
        // Copied from base and not from opening, because the begin call takes the anchor list out
        // of its own section and the end call needs it.
        Render::RenderSection closing = base;
        // The end call gets the scope the begin call filled, now as the section's current camera.
        closing.cameraScope = scope;
        camera->controlVideo(closing);
        std::vector<int> rows(48);
        const auto pixels = readPixels(*target.copyToResourceBuffer(true));
        // Counts the covered pixels per row; 64 is the width of the target, and the comparison
        // adds 0 or 1.
        for (size_t i = 0; i < pixels.size(); ++i)
            rows[i / 64] += pixels[i][3] > 0.01f;
        return rows;
    };
    auto total = [](const std::vector<int>& rows, int first, int last) {
        int sum = 0;
        for (int y = first; y <= last; ++y)
            sum += rows[size_t(y)];
        return sum;
    };
    const auto grid = drawn(200, true);
    // The check stops at row 8, a little above the computed horizon, to leave room for lines right
    // at it.
    EXPECT_EQ(total(grid, 0, 8), 0) << "nothing above the horizon";
    // At least a quarter of the 24 * 64 pixels in the lower half has to be covered, more than 384.
    EXPECT_GT(total(grid, 24, 47), 24 * 64 / 4) << "the grid below it";
    EXPECT_EQ(total(drawn(200, false), 0, 47), 0) << "no guides outside previews";
    EXPECT_EQ(total(drawn(0, true), 0, 47), 0) << "a step of 0 draws no grid";
    // By the same count as in the grid test: 2 * (20000 / 0.5 + 1) = 80002.
    EXPECT_EQ(total(drawn(0.5f, true), 0, 47), 0) << "80002 lines are too many";
}

} // namespace
