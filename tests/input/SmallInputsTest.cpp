// 図形, フレームバッファ and オーディオバッファ: the picture or sound each makes from its items
// and from what the objects below left in the frame or the mix.
#include <fstream>

#include "InputTestSupport.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/object/AudioBufferLoad.h"
#include "effect/object/FigureLoad.h"
#include "effect/object/FrameLoad.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"

namespace {

using Effect::EffectRequest;
using InputTest::Picture;
using InputTest::Pixel;

// Runs the figure, frame buffer and audio buffer effects one at a time and compares what they hand
// back with expected sizes, colours or samples. The helpers set an effect's items by position, so
// the indices in the tests must match the order of the items in each effect. What lies below the
// object reaches the effect through the fixture's section: a render target for the picture, a mix
// for the sound. Each call of at() builds that section afresh, so such pointers are set after it
// and before the effect runs.
class SmallInputsTest : public InputTest::Fixture {
protected:
    static void setNumber(Effect::EffectBase& effect, size_t index, double value)
    {
        static_cast<Effect::EffectItemNumber*>(effect.items[index])->setValue(0, value);
    }
    static void setCheck(Effect::EffectBase& effect, size_t index, bool value)
    {
        static_cast<Effect::EffectItemCheck*>(effect.items[index])->value = value;
    }
    static Effect::EffectItemComboFile& figureItem(Effect::EffectBase& effect)
    {
        return *static_cast<Effect::EffectItemComboFile*>(effect.items[0]);
    }
    // The argument travels as a plain address, so what it points to must live until onRequest
    // returns.
    static EffectRequest request(int32_t code, const void* argument)
    {
        EffectRequest r;
        r.code = code;
        r.argument = reinterpret_cast<intptr_t>(argument);
        return r;
    }
    // Starts from a null pointer on each call, so a null result means that the effect made no
    // picture.
    std::unique_ptr<Media::ResourceBuffer> picture(Effect::EffectBase& effect)
    {
        std::unique_ptr<Media::ResourceBuffer> out;
        effect.inputVideo(out, at(0));
        return out;
    }
};

TEST_F(SmallInputsTest, FigureSizeFollowsSizeAndAspect)
{
    auto figure = create<Effect::FigureLoad>(u"図形");
    struct Case {
        double size;
        double aspect;
        uint32_t width; // 0: no picture
        uint32_t height;
    };
    // A positive aspect shrinks the width and a negative one the height, by that percentage of the
    // size: 100 with 50 gives 100 x 50 % = 50 wide, and with -50 it gives 50 high. Rounding up
    // does not rescue a side below one pixel: -99.5 leaves 100 x 0.5 % = 0.5 high, which gives no
    // picture.
    const Case cases[] = {
        {100, 0, 100, 100},
        {100, 50, 50, 100},
        {100, -50, 100, 50},
        {100, 100, 0, 0},
        {100, -99.5, 0, 0},
        {33, 33.33, 23, 33}, // 33 x 66.67 % = 22.0011, rounded up
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.aspect));
        setNumber(*figure, 1, c.size);
        setNumber(*figure, 2, c.aspect);
        auto out = picture(*figure);
        if (c.width == 0) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->getWidth(), c.width);
        EXPECT_EQ(out->getHeight(), c.height);
    }
}

TEST_F(SmallInputsTest, TheBackgroundFillsTheSceneInItsColour)
{
    // The section is built from this scene inside picture(), so the size has to be set before that
    // call. The figure's own size item is left alone.
    scene.width = 48;
    scene.height = 20;
    auto figure = create<Effect::FigureLoad>(u"図形");
    figureItem(*figure).selected = 0; // 背景
    static_cast<Effect::EffectItemColor*>(figure->items[4])->setRgb(0x3366cc);
    auto out = picture(*figure);
    ASSERT_NE(out, nullptr);
    const Picture p = FilterHarness::readBack(*out);
    ASSERT_EQ(p.width, 48u);
    ASSERT_EQ(p.height, 20u);
    for (const Pixel& px : p.pixels) {
        ASSERT_NEAR(px[0] * 255, 0x33, 0.5f);
        ASSERT_NEAR(px[1] * 255, 0x66, 0.5f);
        ASSERT_NEAR(px[2] * 255, 0xcc, 0.5f);
        ASSERT_NEAR(px[3], 1.0f, 1e-3f);
    }
    EXPECT_EQ(figure->getDisplayName(), u"背景");
}

TEST_F(SmallInputsTest, AnSvgThatDoesNotReadGivesNoPictureAndIsRefusedWhenChosen)
{
    std::ofstream(folder / "broken.svg") << "<svg this is not";
    const std::u16string broken = path("broken.svg");
    auto figure = create<Effect::FigureLoad>(u"図形");
    EXPECT_TRUE(figure->acceptsFile(u"/x/star.SVG"));
    EXPECT_FALSE(figure->acceptsFile(u"/x/star.png"));
    // Setting a file succeeds without a look at its content. A selection of -1 means that the path
    // is in use instead of a listed figure.
    EXPECT_TRUE(figure->onRequest(request(EffectRequest::kSetFile, &broken)));
    EXPECT_EQ(figureItem(*figure).selected, -1);
    EXPECT_EQ(figure->getDisplayName(), u"broken.svg");
    EXPECT_EQ(picture(*figure), nullptr) << "the frame goes on without it";

    // The item change is where the file gets tested: a failure returns false, clears the path and
    // puts the selection back to entry 1.
    EXPECT_FALSE(figure->onRequest(request(EffectRequest::kItemChanged, figure->items[0])));
    EXPECT_TRUE(figureItem(*figure).path.empty());
    EXPECT_EQ(figureItem(*figure).selected, 1);

    std::ofstream(folder / "dot.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
    const std::u16string dot = path("dot.svg");
    EXPECT_TRUE(figure->onRequest(request(EffectRequest::kSetFile, &dot)));
    EXPECT_TRUE(figure->onRequest(request(EffectRequest::kItemChanged, figure->items[0])));
    // The drawing is 10 x 10, but the picture takes its size from the items: 100 high, and 100 x
    // 50 % = 50 wide.
    setNumber(*figure, 2, 50);
    auto out = picture(*figure);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getWidth(), 50u);
    EXPECT_EQ(out->getHeight(), 100u);
}

class FrameTarget {
public:
    // The texture must exist before a view of it can be made. The context stays locked until the
    // constructor ends, so the clear runs under the lock.
    FrameTarget(uint32_t width, uint32_t height, const float rgba[4])
        : buffer(Media::Direct3DService::Get().PixelFormat, Media::Direct3DService::SampleDesc{1, 0})
    {
        buffer.createTexture2D(width, height);
        buffer.createRenderTargetView();
        auto& context = Media::Direct3DService::Get().context();
        auto lock = context.lock();
        context.clear(*buffer.getTexture(), rgba);
    }
    Picture read()
    {
        auto copy = buffer.copyToResourceBuffer(true);
        return FilterHarness::readBack(*copy);
    }
    Media::RenderBuffer buffer;
};

TEST_F(SmallInputsTest, TheFrameBufferCopiesTheFrameAndMayEmptyIt)
{
    const float half[4] = {0.25f, 0.125f, 0.5f, 0.5f}; // premultiplied
    struct Case {
        bool keepAlpha;
        bool clear;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.keepAlpha) + std::to_string(c.clear));
        // A new target for each case, because the clearing case leaves its target empty.
        FrameTarget target(6, 4, half);
        auto frame = create<Effect::FrameLoad>(u"フレームバッファ");
        setCheck(*frame, 0, c.keepAlpha);
        setCheck(*frame, 1, c.clear);
        // The target is set on the fixture's section, and that same section is passed on below. A
        // second at(0) in its place would build a new one and lose the target.
        at(0).state.target = &target.buffer;
        std::unique_ptr<Media::ResourceBuffer> out;
        frame->inputVideo(out, section);
        ASSERT_NE(out, nullptr);
        const Picture copy = FilterHarness::readBack(*out);
        ASSERT_EQ(copy.width, 6u);
        ASSERT_EQ(copy.height, 4u);
        // Without keepAlpha only the alpha changes, to 1. The colours stay as they were stored, so
        // red remains 0.25 and is not divided by the alpha to 0.5.
        for (const Pixel& p : copy.pixels) {
            ASSERT_NEAR(p[0], half[0], 1e-3f);
            ASSERT_NEAR(p[2], half[2], 1e-3f);
            ASSERT_NEAR(p[3], c.keepAlpha ? half[3] : 1.0f, 1e-3f);
        }
        const Picture after = target.read();
        for (const Pixel& p : after.pixels)
            ASSERT_NEAR(p[3], c.clear ? 0.0f : half[3], 1e-3f);
    }
    // picture() builds a new section, so the target of the last case, already destroyed, is no
    // longer referred to.
    auto frame = create<Effect::FrameLoad>(u"フレームバッファ");
    EXPECT_EQ(picture(*frame), nullptr) << "no frame, no copy";
}

TEST_F(SmallInputsTest, TheAudioBufferCopiesTheMixAndMaySilenceIt)
{
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        Media::AudioBuffer mix;
        mix.allocate(5, 2);
        // The channels differ in slope and sign, so swapped or mixed channels would show from
        // sample 1 on; sample 0 is zero in both.
        for (int32_t i = 0; i < 5; ++i) {
            mix.getChannel(0)[i] = 0.1f * float(i);
            mix.getChannel(1)[i] = -0.2f * float(i);
        }
        auto audio = create<Effect::AudioBufferLoad>(u"オーディオバッファ");
        setCheck(*audio, 0, clear);
        at(0).output = &mix;
        std::unique_ptr<Media::AudioBuffer> out;
        audio->inputAudio(out, section);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->getSamples(), 5);
        ASSERT_EQ(out->getChannels(), 2);
        // The copy is checked against the formula, not against the mix, which may be silent by
        // now. With clear set, the copy must still hold the sound from before.
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(out->getChannel(0)[i], 0.1f * float(i));
            EXPECT_FLOAT_EQ(out->getChannel(1)[i], -0.2f * float(i));
            EXPECT_FLOAT_EQ(mix.getChannel(1)[i], clear ? 0.0f : -0.2f * float(i));
        }
    }
}

} // namespace
