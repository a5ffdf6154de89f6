// The standard drawing and the movie output put an input's picture into the frame through
// the video render worker on the software GPU: position, centre, rotation, zoom, aspect
// ratio, transparency and every blend mode of the items, compared with a CPU reference of
// the drawing; and the pixel-exact path taken after off-screen drawing.
#include "render/RenderTestSupport.h"

#include <cmath>
#include <future>
#include <optional>

#include "edit/EditLock.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/object/MovieOutput.h"
#include "effect/object/SimpleOutput.h"
#include "effect/object/VideoOutput.h"
#include "OutputTestSupport.h"
#include "media/RenderBuffer.h"
#include "media/ShaderPixelReference.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "shader/SamplerStateList.h"

namespace {

using namespace RenderTest;
using GpuTest::Pixel;
using ShaderPixelReference::FloatImage;
using ShaderPixelReference::Texel;

// Both sides are even, so the frame's middle (12, 8) is a corner between pixels. A 6 x 4 picture
// placed there at zoom 1 has its texel centres exactly on pixel centres and comes through the
// filter unchanged.
constexpr uint32_t kWidth = 24;
constexpr uint32_t kHeight = 16;

// The fixture's buffer maker, for the test input.
struct Buffers : GpuTest::Fixture {
    using GpuTest::Fixture::makeBuffer;
};

// A read-back frame as a reference image.
FloatImage toImage(const std::vector<Pixel>& pixels)
{
    // The pixels must be a whole frame of kWidth x kHeight in the order of the image's texels; the
    // count is not checked here.
    FloatImage out{int32_t(kWidth), int32_t(kHeight)};
    for (size_t i = 0; i < pixels.size(); ++i)
        out.texels[i] = pixels[i];
    return out;
}

// An input that hands over a fixed picture.
struct PictureInput : TestEffect {
    explicit PictureInput(FloatImage picture)
        : TestEffect(u"テスト入力", kInput, kVideo, "picture"), picture(std::move(picture))
    {
    }
    // Makes a new buffer at each call and ignores the section, so the picture does not depend on
    // the frame or the object being rendered.
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection&) override
    {
        out = Buffers::makeBuffer(uint32_t(picture.width), uint32_t(picture.height),
            [&](uint32_t x, uint32_t y) { return picture.at(int32_t(x), int32_t(y)); });
    }
    FloatImage picture;
};

// The items of an output as a project file gives them: name and value text.
using ItemValues = std::vector<std::pair<std::u16string, std::string>>;

// The function returns void because ASSERT_NE needs it. A missing item ends this function with a
// failure recorded, but the calling test goes on with the remaining items unset.
void setItems(Effect::EffectBase& effect, const ItemValues& values)
{
    for (const auto& [name, text] : values) {
        // Select items take the number directly as their value, so their text must be numeric for
        // std::stoi; the others parse the text themselves.
        Effect::EffectItem* item = effect.findItem(name);
        ASSERT_NE(item, nullptr);
        if (auto* select = dynamic_cast<Effect::EffectItemSelect*>(item))
            select->value = std::stoi(text);
        else
            item->fromString(text);
    }
}

// The drawing of a flat object, computed backwards from each pixel centre: the picture's
// texel under it (bilinear, transparent outside) times the opacity. Only for zooms of 1 or
// more, where one sample is taken.
struct Placement {
    // Units differ from the items': rotation is in degrees, but a zoom of 200 is a scale of 2 and
    // a transparency of 40 an opacity of 0.6. The centre is in texels of the unscaled picture.
    float x = 0, y = 0, centreX = 0, centreY = 0, rotation = 0, scaleX = 1, scaleY = 1, opacity = 1;
    bool clampEdges = false; // the edge texels repeat instead of transparent surroundings
    float margin = 0;        // texels the quad reaches past each edge of the picture
};

// The standard drawing's quad reaches the half texel past the picture's edges over which
// filtering fades it out (not with repeated edges, which do not fade).
Placement fading(Placement p)
{
    p.margin = 0.5f;
    return p;
}

// The drawn texel at pixel (px, py), or none where the pixel's centre lies off the quad
// (such pixels are not drawn at all).
std::optional<Texel> referenceTexel(const FloatImage& picture, const Placement& p, int32_t px, int32_t py)
{
    // The sine and cosine serve the inverse rotation below: at 90 degrees c is 0 and s is 1, so ox
    // comes from dy and oy from -dx.
    const float angle = p.rotation * 3.14159265f / 180.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    // Screen offset from the object's position, turned back, unscaled, then the centre.
    const float dx = float(px) + 0.5f - float(kWidth) / 2 - p.x;
    // The half moves from the pixel's corner to its centre, where the rasteriser samples. Y grows
    // downwards, as the rows do.
    const float dy = float(py) + 0.5f - float(kHeight) / 2 - p.y;
    // The steps undo the drawing in reverse order. For a 6-wide picture at scale 2, pixel 12 has
    // dx 0.5, so ox is 0.25 and u is 0.25 / 6 + 0.5, a quarter of a texel right of the picture's
    // middle. The centre is added after the division by the scale because it is given in unscaled
    // texels.
    const float ox = (dx * c + dy * s) / p.scaleX + p.centreX;
    const float oy = (-dx * s + dy * c) / p.scaleY + p.centreY;
    const float u = ox / float(picture.width) + 0.5f;
    const float v = oy / float(picture.height) + 0.5f;
    // Repeated edges cancel the margin, so a placement may go through fading() and still end at
    // the picture's edges when clampEdges is set.
    const float margin = p.clampEdges ? 0.0f : p.margin;
    // The margin is turned from texels into texture coordinates: half a texel of a 6-wide picture
    // is 0.5 / 6, about 0.083, so u may run from -0.083 to 1.083.
    const float mu = margin / float(picture.width), mv = margin / float(picture.height);
    // No value is different from a transparent one: where the drawing replaces what is below, a
    // transparent texel erases the pixel, while a pixel off the quad keeps its old colour.
    if (u < -mu || u > 1 + mu || v < -mv || v > 1 + mv)
        return std::nullopt;
    const Texel t = ShaderPixelReference::sampleLinear(picture, u, v, p.clampEdges);
    // The opacity scales colour and alpha alike, as premultiplied colours require.
    return Texel{t[0] * p.opacity, t[1] * p.opacity, t[2] * p.opacity, t[3] * p.opacity};
}

// The drawing over an empty frame. Pixels off the quad become transparent black here, so callers
// that must tell them from transparent texels use referenceTexel instead.
FloatImage referenceDraw(const FloatImage& picture, const Placement& p)
{
    return ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight), [&](int32_t px, int32_t py) {
        return referenceTexel(picture, p, px, py).value_or(Texel{0, 0, 0, 0});
    });
}

class OutputDrawTest : public OutputTest::Fixture {
protected:
    // Tests call this again inside their loops. Where a case needs a fresh scene, the builder has
    // to be replaced before the call, since the frame's size is written into the scene the builder
    // holds at that moment.
    void SetUp() override
    {
        Fixture::SetUp();
        builder.scene->width = int32_t(kWidth);
        builder.scene->height = int32_t(kHeight);
    }

    // An object on a layer: the picture drawn by the output given.
    std::shared_ptr<Effect::EffectBase> add(int32_t layer, const FloatImage& picture,
        std::shared_ptr<Effect::EffectBase> output, const ItemValues& values = {})
    {
        // The input stands before the output in the object's effects, so that the picture is there
        // when the output draws it.
        Edit::ObjectRef object = builder.scene->createObject(layer, 0, 99);
        object->effects.push_back(std::make_shared<PictureInput>(picture));
        object->effects.push_back(output);
        setItems(*output, values);
        return output;
    }

    // Renders frame 0 of what add() has put into the scene, so the objects must be complete before
    // the call.
    FloatImage render()
    {
        builder.build();
        auto scene = builder.scene;
        Render::RenderVideoWorker::Required required;
        required.temporaryCacheSize = 1 << 20;
        Render::RenderVideoWorker worker(Render::ProjectSource{&lock, [scene] { return scene; }}, required);
        // The promise carries the pixels out of the worker's task. They are read back inside the
        // task, where the target is at hand, and get() below waits for them, which also keeps the
        // captured result alive until the task has set it.
        std::promise<std::vector<Pixel>> result;
        worker.requestTask(Render::kOneOffTask, 0, [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
            auto copy = target.copyToResourceBuffer(true);
            result.set_value(readPixels(*copy));
        });
        return toImage(result.get_future().get());
    }

    // Compares over the expected image's size and stops at the first channel that is off, naming
    // the pixel. The tolerance is taken from the expected value, not from the rendered one.
    static ::testing::AssertionResult same(const FloatImage& actual, const FloatImage& expected)
    {
        for (int32_t y = 0; y < expected.height; ++y)
            for (int32_t x = 0; x < expected.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const float e = expected.at(x, y)[c];
                    // Written as a negated "<=" so that a NaN fails: a comparison with NaN is
                    // false, and "greater than" would let it pass.
                    if (!(std::fabs(actual.at(x, y)[c] - e) <= ShaderPixelReference::tolerance(e)))
                        return ::testing::AssertionFailure()
                            << "pixel (" << x << ", " << y << ") channel " << c << ": " << actual.at(x, y)[c]
                            << " instead of " << e;
                }
        return ::testing::AssertionSuccess();
    }

    SceneBuilder builder;
    Edit::EditLock lock;
};

TEST_F(OutputDrawTest, ThePictureLandsAtItsPositionCentreRotationZoomAndOpacity)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 7);
    struct Case {
        const char* what;
        ItemValues items;
        Placement expected;
    };
    // Expected scales follow from the items: a zoom of 300 with an aspect of -50 keeps the width
    // at 3 and halves the height to 3 * 0.5 = 1.5. The items left out keep their defaults, which
    // must match the defaults of Placement.
    const Case cases[] = {
        {"at the frame's middle", {}, {}},
        {"moved", {{u"X", "5"}, {u"Y", "-3"}}, {.x = 5, .y = -3}},
        {"moved by its centre", {{u"中心X", "2"}, {u"中心Y", "1"}}, {.centreX = 2, .centreY = 1}},
        {"turned a quarter", {{u"Z軸回転", "90"}}, {.rotation = 90}},
        {"doubled and turned", {{u"拡大率", "200"}, {u"Z軸回転", "30"}, {u"X", "1.5"}},
            {.x = 1.5f, .rotation = 30, .scaleX = 2, .scaleY = 2}},
        {"aspect narrows the height", {{u"拡大率", "300"}, {u"縦横比", "-50"}}, {.scaleX = 3, .scaleY = 1.5f}},
        {"transparency", {{u"透明度", "40"}}, {.opacity = 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new builder drops the object of the previous case; without it the pictures would pile
        // up in one scene.
        builder = SceneBuilder();
        SetUp();
        add(0, picture, std::make_shared<Effect::VideoOutput>(), c.items);
        EXPECT_TRUE(same(render(), referenceDraw(picture, fading(c.expected))));
    }
}

TEST_F(OutputDrawTest, EveryBlendModeComposesWithTheLayersBelow)
{
    // Below: a frame-wide pattern with values beyond 0..1; above: a picture with
    // transparent texels, half transparent through its items.
    const FloatImage below = ShaderPixelReference::makePattern(int32_t(kWidth), int32_t(kHeight), 3);
    const FloatImage above = ShaderPixelReference::makePattern(8, 6, 11);
    // The upper picture is drawn by the movie output, the lower one by the standard output, so
    // both take part in each of the modes 0 to 12.
    for (int32_t mode = 0; mode <= 12; ++mode) {
        SCOPED_TRACE(mode);
        builder = SceneBuilder();
        SetUp();
        add(0, below, std::make_shared<Effect::VideoOutput>());
        add(1, above, std::make_shared<Effect::MovieOutput>(),
            {{u"合成モード", std::to_string(mode)}, {u"透明度", "25"}, {u"X", "3"}, {u"Y", "2"}});
        // Placed at full opacity on purpose: the item's 25 percent transparency enters below as
        // 0.75, because the blend formula takes the opacity as an argument of its own.
        const FloatImage placed = referenceDraw(above, fading({.x = 3, .y = 2}));
        const FloatImage expected = ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight),
            [&](int32_t x, int32_t y) {
                const Texel d = below.at(x, y);
                const Texel s = placed.at(x, y);
                // Normal drawing has no formula between the colours: the source is scaled by the
                // opacity and put over the layer below.
                if (mode == 0)
                    return ShaderPixelReference::sourceOver(
                        {s[0] * 0.75f, s[1] * 0.75f, s[2] * 0.75f, s[3] * 0.75f}, d);
                // Covers both the picture's transparent texels and the pixels off its quad, which
                // referenceDraw gives as zero. The layer below must come through untouched there.
                if (s[3] < 0.001f)
                    return d;
                // The formula yields the colour of the blended source, which still has to be put
                // over the layer below for its alpha to count.
                return ShaderPixelReference::sourceOver(ShaderPixelReference::composeBlendMode(mode, s, d, 0.75f), d);
            });
        EXPECT_TRUE(same(render(), expected));
    }
}

TEST_F(OutputDrawTest, AFullyTransparentObjectDrawsNothing)
{
    // An opaque white picture with a blend mode other than normal, so that a trace of it left at
    // opacity 0 would show against the empty frame.
    const FloatImage white = ShaderPixelReference::generate(4, 4, [](int32_t, int32_t) { return Texel{1, 1, 1, 1}; });
    add(0, white, std::make_shared<Effect::VideoOutput>(), {{u"透明度", "100"}, {u"合成モード", "12"}});
    EXPECT_TRUE(same(render(), FloatImage(int32_t(kWidth), int32_t(kHeight))));
}

TEST_F(OutputDrawTest, BasicOutputShiftsAFramePictureByWholePixelsAndComposesItThere)
{
    // Both pictures have the frame's size, and a shift by whole pixels needs no filtering, so the
    // reference copies texels instead of sampling.
    const FloatImage below = ShaderPixelReference::makePattern(int32_t(kWidth), int32_t(kHeight), 21);
    const FloatImage picture = ShaderPixelReference::makePattern(int32_t(kWidth), int32_t(kHeight), 22);
    struct Case {
        const char* what;
        int32_t mode;
        const char* y;
        int32_t shiftY;
    };
    // Y rounds half away from zero, as the item's values between steps do.
    for (const Case& c : {Case{"over a cleared frame", -1, "-2", -2}, Case{"差分 over the layer below", 12, "2.5", 3}}) {
        SCOPED_TRACE(c.what);
        builder = SceneBuilder();
        SetUp();
        // A mode of -1 stands for no layer below; the item itself then gets 0, the normal mode.
        if (c.mode >= 0)
            add(0, below, std::make_shared<Effect::VideoOutput>());
        add(1, picture, std::make_shared<Effect::SimpleOutput>(),
            {{u"X", "10"}, {u"Y", c.y}, {u"合成モード", std::to_string(std::max(c.mode, 0))}});
        const FloatImage expected = ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight),
            [&](int32_t x, int32_t y) {
                // The pixel at x takes the texel at x - 10, and with a shift of -2 row 0 takes row
                // 2. Columns 0 to 9 ask for texels left of the picture, which have to count as
                // transparent.
                const Texel s = picture.at(x - 10, y - c.shiftY);
                if (c.mode < 0)
                    return s;
                const Texel d = below.at(x, y);
                // The opacity is 1 here because the case sets no transparency; otherwise the
                // composition is the one used for the blend mode test.
                return s[3] < 0.001f ? d
                                     : ShaderPixelReference::sourceOver(
                                           ShaderPixelReference::composeBlendMode(c.mode, s, d, 1.0f), d);
            });
        const FloatImage frame = render();
        EXPECT_TRUE(same(frame, expected));
        // Checks the uncovered strip directly on one row, apart from what the reference image
        // makes of coordinates outside the picture.
        if (c.mode < 0) {
            for (int32_t x = 0; x < 10; ++x)
                EXPECT_EQ(frame.at(x, 8)[3], 0.0f) << x;
        }
    }
}

// With a zoom the basic output no longer copies whole pixels: it is expected to match the same
// filtered, fading quad as the standard drawing, here at scale 2 and opacity 0.5.
TEST_F(OutputDrawTest, BasicOutputZoomedIsDrawnThroughTheMatrices)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 9);
    add(0, picture, std::make_shared<Effect::SimpleOutput>(), {{u"X", "3"}, {u"拡大率", "200"}, {u"透明度", "50"}});
    EXPECT_TRUE(same(render(), referenceDraw(picture, fading({.x = 3, .scaleX = 2, .scaleY = 2, .opacity = 0.5f}))));
}

// The drawing paths called directly on a frame target, as the render engine's object task does.
class OutputPathTest : public OutputDrawTest {
protected:
    // Gives a cleared target without a render worker. Loops call it again to wipe the previous
    // case's drawing; the section survives that apart from its target pointer.
    void SetUp() override
    {
        OutputDrawTest::SetUp();
        target.createTexture2D(kWidth, kHeight);
        const float clear[4] = {0, 0, 0, 0};
        service().context().clear(*target.getTexture(), clear);
        section.state.target = &target;
    }
    FloatImage frame()
    {
        auto copy = target.copyToResourceBuffer(true);
        return toImage(readPixels(*copy));
    }

    // The section of a new object drawn by output, its picture given by an input.
    void place(const FloatImage& picture, const std::shared_ptr<Effect::EffectBase>& output, const ItemValues& values)
    {
        // Another object is added to the scene the builder holds; the section made below is bound
        // to this one.
        Edit::ObjectRef object = builder.scene->createObject(0, 0, 99);
        object->effects = {std::make_shared<PictureInput>(picture), output};
        setItems(*output, values);
        builder.build();
        // The section is replaced as a whole, so whatever a test sets in it (state, group,
        // off-screen flag) must be set after place(). It is made from a plain pointer to the
        // scene, so the builder must be kept while the section is in use.
        section = Render::RenderSection(builder.scene.get(), 0);
        section.setObject(object);
        section.makeSectionList(Render::RenderSection::kVideo);
        // The new section does not know the target SetUp() gave to the old one.
        section.state.target = &target;
    }
    static std::unique_ptr<Media::ResourceBuffer> upload(const FloatImage& picture)
    {
        return Buffers::makeBuffer(uint32_t(picture.width), uint32_t(picture.height),
            [&](uint32_t x, uint32_t y) { return picture.at(int32_t(x), int32_t(y)); });
    }

    Media::RenderBuffer target{10, {}};
    Render::RenderSection section;
};

TEST_F(OutputPathTest, AfterOffScreenDrawingThePictureGoesBackPixelExactWithOpacityAndBlendOnly)
{
    // A picture one pixel wider than the frame: offsetX = round(0.5 + centre - x).
    const FloatImage picture = ShaderPixelReference::makePattern(int32_t(kWidth) + 1, int32_t(kHeight), 5);
    // Zoom and rotation are set although the expected picture shows neither: on this path they
    // must have no effect, while the transparency of 50 still halves the texels.
    auto output = std::make_shared<Effect::VideoOutput>();
    place(picture, output, {{u"拡大率", "50"}, {u"Z軸回転", "45"}, {u"透明度", "50"}});
    // This flag selects the pixel-exact path; position and centre are then used for the
    // whole-pixel offset alone.
    section.offscreen = true;
    section.state.x = 3;
    section.state.centreX = 1;

    output->outputVideo(section, target, *upload(picture));
    const int32_t offsetX = int32_t(std::round(0.5f + 1.0f - 3.0f)); // -2 (half away from zero: -1.5 -> -2)
    // With an offset of -2 the pixel at x takes the texel at x - 2, so columns 0 and 1 are
    // expected empty. The heights are equal, which leaves the rows where they are.
    const FloatImage expected = ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight),
        [&](int32_t x, int32_t y) {
            const Texel t = picture.at(x + offsetX, y);
            return Texel{t[0] * 0.5f, t[1] * 0.5f, t[2] * 0.5f, t[3] * 0.5f};
        });
    EXPECT_TRUE(same(frame(), expected));
}

TEST_F(OutputPathTest, OffScreenDrawingTakesTheFullTransformAtFullOpacityAndNoBlending)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 13);
    auto output = std::make_shared<Effect::VideoOutput>();
    // The items ask for half transparency and blend mode 3, but the expected picture below has
    // neither: drawToTarget applies position and rotation and leaves the other two aside.
    place(picture, output, {{u"X", "3"}, {u"Y", "-2"}, {u"Z軸回転", "90"}, {u"透明度", "50"}, {u"合成モード", "3"}});

    std::unique_ptr<Media::ResourceBuffer> offscreen
        = Buffers::makeBuffer(kWidth, kHeight, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
    output->drawToTarget(section, offscreen, *upload(picture));
    // The placement has no margin, which makes no difference here: at scale 1 the pixels half a
    // texel outside the picture would be sampled fully transparent, and the buffer is transparent
    // already.
    EXPECT_TRUE(same(toImage(readPixels(*offscreen)), referenceDraw(picture, {.x = 3, .y = -2, .rotation = 90})));
}

TEST_F(OutputPathTest, ATransformedPictureReplacesWhatLiesUnderItOrGoesOverIt)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 17);
    auto image = upload(picture);
    const Texel green{0, 0.5f, 0, 1};
    Effect::OutputView state;
    state.x = 2;
    state.y = 1;
    state.opacity = 0.5f;
    state.blendMode = 3; // the scene change's drawing ignores the mode
    // No fading() here: the quad must end at the picture's edges, since a margin of transparent
    // texels would erase the green around it in the replacing case. The 6 x 4 picture at (2, 1)
    // covers columns 11 to 16 and rows 7 to 10.
    const Placement placed{.x = 2, .y = 1, .opacity = 0.5f};
    for (bool over : {false, true}) {
        SCOPED_TRACE(over ? "over" : "replacing");
        const float fill[4] = {green[0], green[1], green[2], green[3]};
        // The target is filled again for both rounds, so that the second does not draw onto the
        // first one's result.
        service().context().clear(*target.getTexture(), fill);
        Effect::VideoOutput drawing;
        drawing.drawTransformed(state, target, *image, over);
        const FloatImage expected = ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight),
            [&](int32_t x, int32_t y) {
                const std::optional<Texel> t = referenceTexel(picture, placed, x, y);
                if (!t)
                    return green;
                // When replacing, the texel at half opacity is stored as it is and the opaque
                // green under it is lost, even where the texel is transparent; otherwise the green
                // shows through.
                return over ? ShaderPixelReference::sourceOver(*t, green) : *t;
            });
        EXPECT_TRUE(same(frame(), expected));
    }
}

TEST_F(OutputPathTest, ScriptDrawingHandsEveryModeToTheShadersAndScriptModesReplace)
{
    const FloatImage below = ShaderPixelReference::makePattern(int32_t(kWidth), int32_t(kHeight), 31);
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 37);
    auto image = upload(picture);
    // Modes 0, 3 and 12 are composed over the canvas as objects are; 20 to 23 are the script
    // modes, whose result is stored instead.
    for (int32_t mode : {0, 3, 12, 20, 21, 22, 23}) {
        SCOPED_TRACE(mode);
        // A new canvas for each mode, since the drawing changes it in place and the reference
        // starts from the untouched pattern.
        auto canvas = Buffers::makeBuffer(kWidth, kHeight,
            [&](uint32_t x, uint32_t y) { return below.at(int32_t(x), int32_t(y)); });
        Effect::OutputView state;
        state.x = -3;
        state.opacity = 0.75f;
        state.blendMode = mode;
        Effect::VideoOutput drawing;
        drawing.drawForScript(state, *canvas, *image, nullptr);
        const FloatImage expected = ShaderPixelReference::generate(int32_t(kWidth), int32_t(kHeight),
            [&](int32_t x, int32_t y) {
                const Texel d = below.at(x, y);
                // The placement keeps opacity 1, as the state's 0.75 is applied in the formulas
                // below. It has no margin either: pixels beside the picture keep the canvas.
                const std::optional<Texel> placed = referenceTexel(picture, {.x = -3}, x, y);
                if (!placed)
                    return d;
                const Texel s = *placed;
                if (mode == 0)
                    return ShaderPixelReference::sourceOver({s[0] * 0.75f, s[1] * 0.75f, s[2] * 0.75f, s[3] * 0.75f}, d);
                // This comes before the script modes' replacement, so a transparent texel leaves
                // the canvas alone in those modes too.
                if (s[3] < 0.001f)
                    return d;
                const Texel r = ShaderPixelReference::composeBlendMode(mode, s, d, 0.75f);
                // For a script mode the formula's result already is the final pixel; putting it
                // over the canvas would count the canvas twice.
                return mode >= 20 ? r : ShaderPixelReference::sourceOver(r, d);
            });
        EXPECT_TRUE(same(toImage(readPixels(*canvas)), expected));
    }
}

TEST_F(OutputPathTest, CullingDropsBackFacesAndASamplerOverrideReplacesTheEdgeRule)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 41);
    auto output = std::make_shared<Effect::VideoOutput>();
    // Placed once for the whole loop. SetUp() in the loop clears the target but keeps this section
    // and the scene behind it, so each case has to set rotation, culling and sampler anew.
    place(picture, output, {{u"拡大率", "200"}});
    struct Case {
        const char* what;
        float turnedY;
        bool culling;
        bool clamp;
    };
    const Case cases[] = {
        {"front face, culling", 0, true, false},
        {"back face, no culling: drawn mirrored", 180, false, false},
        {"back face, culling: dropped", 180, true, false},
        {"clamped edges", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        section.state.rotationY = c.turnedY;
        section.state.culling = c.culling;
        // A null sampler leaves the output's own edge rule in force, the fade into transparency;
        // the clamping one makes the edge texels repeat.
        section.state.sampler = c.clamp ? Shader::SamplerStateList::shared()[1].createResource() : nullptr;
        output->outputVideo(section, target, *upload(picture));
        // Stays empty for the culled back face: nothing at all may be drawn then.
        FloatImage expected{int32_t(kWidth), int32_t(kHeight)};
        if (!(c.turnedY != 0 && c.culling)) {
            // Turned half about Y, the picture shows mirrored left to right.
            FloatImage shown = picture;
            if (c.turnedY != 0)
                shown = ShaderPixelReference::generate(picture.width, picture.height,
                    [&](int32_t x, int32_t y) { return picture.at(picture.width - 1 - x, y); });
            // The margin from fading() counts for the cases without a sampler override; with
            // clamped edges referenceTexel drops it.
            expected = referenceDraw(shown, fading({.scaleX = 2, .scaleY = 2, .clampEdges = c.clamp}));
        }
        EXPECT_TRUE(same(frame(), expected));
    }
}

TEST_F(OutputPathTest, AGroupMovesTheStandardOutputButNotAZoomedBasicOutput)
{
    const FloatImage picture = ShaderPixelReference::makePattern(6, 4, 43);
    struct Case {
        const char* what;
        bool basic;
        float expectedX;
    };
    for (const Case c : {Case{"標準描画", false, 5}, Case{"基本出力 拡大率 200", true, 0}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::shared_ptr<Effect::EffectBase> output;
        if (c.basic)
            output = std::make_shared<Effect::SimpleOutput>();
        else
            output = std::make_shared<Effect::VideoOutput>();
        // Called after SetUp() and before the group is set, because it replaces the section the
        // group belongs to.
        place(picture, output, {{u"拡大率", "200"}});
        // A group that moves what it holds 5 pixels to the right.
        auto group = std::make_shared<Render::ScopeRecord>();
        // The scope record carries the transform, and its object is the one the section's state
        // names as the group; the two are set together.
        group->object = std::make_shared<Edit::Object>();
        group->world = Render::RowMatrix::translation(5, 0, 0);
        section.groupScope = group;
        section.state.group = group->object;
        output->outputVideo(section, target, *upload(picture));
        // The standard output must land 5 pixels to the right, the zoomed basic output in the
        // middle as if there were no group.
        EXPECT_TRUE(same(frame(), referenceDraw(picture, fading({.x = c.expectedX, .scaleX = 2, .scaleY = 2}))));
    }
}

TEST(OutputShaderEffect, ScriptModesDrawAsNormalAndModesStayInTheShadersRange)
{
    // A mode in the shaders' range comes back unchanged, with 15 still inside it; the script mode
    // 21 and the negative -4 both fall back to 0, normal drawing.
    EXPECT_EQ(Effect::OutputShaderEffect::objectBlendMode(3), 3);
    EXPECT_EQ(Effect::OutputShaderEffect::objectBlendMode(21), 0);
    EXPECT_EQ(Effect::OutputShaderEffect::objectBlendMode(-4), 0);
    EXPECT_EQ(Effect::OutputShaderEffect::objectBlendMode(15), 15);
    Effect::OutputView view;
    view.x = 0;
    view.centreX = 0;
    // 101 wide on 100 at x = centre: round(0.5) = 1; 99 wide: round(-0.5) = -1.
    EXPECT_EQ(Effect::OutputShaderEffect::pixelOffset(view, 101, 50, 100, 50), (std::array<int32_t, 2>{1, 0}));
    EXPECT_EQ(Effect::OutputShaderEffect::pixelOffset(view, 99, 50, 100, 50), (std::array<int32_t, 2>{-1, 0}));
    // The offset is half the difference in size plus the centre minus the position: 0 + 0 - 2.4
    // rounds to -2. It is negative for a picture moved down, because it leads from a frame pixel
    // to the picture's texel.
    view.y = 2.4f;
    EXPECT_EQ(Effect::OutputShaderEffect::pixelOffset(view, 100, 50, 100, 50), (std::array<int32_t, 2>{0, -2}));
}

TEST(OutputShaderEffect, AListMaySkipTheFootprintCodeOnlyWhereNoPixelCoversMoreThanATexel)
{
    // Quads of an 8 x 8 picture (as the particle output makes them) through the plain
    // perspective of a 320 x 240 frame, at 1:1 unless the case moves or shapes them.
    using Render::RowMatrix;
    const RowMatrix screen = Render::RenderSection::getScreenProjection(0, 0, 320, 240);
    // Builds the corners in order round the quad, with texture coordinates from 0 to 1. The depth
    // z0 belongs to the y0 edge and z1 to the y1 edge, so different values tilt the quad about the
    // X axis.
    auto quad = [](float x0, float x1, float y0, float y1, float z0 = 0, float z1 = 0) {
        return std::array<Media::XYZ_UV, 4>{Media::XYZ_UV{x0, y0, z0, 0, 0, 1, 0}, {x1, y0, z0, 1, 0, 1, 0},
            {x1, y1, z1, 1, 1, 1, 0}, {x0, y1, z1, 0, 1, 1, 0}};
    };
    struct Case {
        const char* name;
        std::vector<std::array<Media::XYZ_UV, 4>> quads;
        RowMatrix world;
        bool expected;
    };
    // An 8-unit quad shows 8 texels on 8 pixels, just within the limit; the 4-unit one puts two
    // texels on a pixel, and that one quad decides for its whole list. Turned by 80 degrees, 8
    // units shrink to about 1.4 pixels, nearly six texels each.
    const Case cases[] = {
        {"1:1", {quad(-4, 4, -4, 4), quad(20, 28, -4, 4)}, RowMatrix(), true},
        {"magnified", {quad(-8, 8, -8, 8)}, RowMatrix(), true},
        {"one of many shrunk", {quad(-4, 4, -4, 4), quad(20, 24, -4, 0)}, RowMatrix(), false},
        {"farther away", {quad(-4, 4, -4, 4)}, RowMatrix::translation(0, 0, 200), false},
        {"nearer", {quad(-4, 4, -4, 4)}, RowMatrix::translation(0, 0, -200), true},
        {"turned edge-on", {quad(-4, 4, -4, 4)}, RowMatrix::rotationY(RowMatrix::radians(80)), false},
        {"tilted away at its top", {quad(-4, 4, -4, 4, 0, 900)}, RowMatrix(), false},
        {"behind the eye", {quad(-4, 4, -4, 4)}, RowMatrix::translation(0, 0, -2000), false},
        // A kite: the half of the quad the draw may cut off along either diagonal is shrunk.
        {"a half shrunk", {{Media::XYZ_UV{-4, -4, 0, 0, 0, 1, 0}, {4, -4, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0},
                               {-4, 4, 0, 0, 1, 1, 0}}},
            RowMatrix(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media::VertexListQuadPosUv list;
        for (const auto& q : c.quads)
            list.vertices.insert(list.vertices.end(), q.begin(), q.end());
        // The product applies the world matrix first and the projection after it, so the check
        // sees the quads as they land on the 320 x 240 frame.
        EXPECT_EQ(Effect::OutputShaderEffect::listCoversAtMostOneTexel(list, c.world * screen, 320, 240, 8, 8),
            c.expected);
    }
    // A list of another vertex type gets the answer that keeps the footprint code, even with the
    // projection that leaves a plain quad at 1:1.
    Media::VertexListQuadPosColor coloured;
    coloured.vertices.resize(4, Media::XYZ_COL{});
    EXPECT_FALSE(Effect::OutputShaderEffect::listCoversAtMostOneTexel(coloured, screen, 320, 240, 8, 8));
}

} // namespace
