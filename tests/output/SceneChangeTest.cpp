// The scene change's arithmetic and definitions: the progress over the object, the slide
// offset, the strip count, the transition table with the items each one enables, the choice
// lists it shares with the wipe filter, and the warnings with which a missing before picture
// or mask leaves the frame as the layers drew it.
#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "OutputTestSupport.h"
#include "edit/Scene.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectRequest.h"
#include "effect/filter/WipeFilter.h"
#include "effect/object/SceneChange.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"
#include "resource/NoiseImage.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"
#include "shader/BlendStateList.h"
#include "system/Log.h"
#include "undo/UpdateFlags.h"

namespace {

using Effect::SceneChange;
using GpuTest::Pixel;

TEST(SceneChangeTest, ProgressRunsFromOneStepInToOneOnTheLastFrame)
{
    struct Case {
        int32_t frame, start, end;
        float want;
    };
    const Case cases[] = {
        {100, 100, 109, 0.1f}, {104, 100, 109, 0.5f}, {109, 100, 109, 1.0f},
        {5, 5, 5, 1.0f},    // one frame: the after picture at once
        {120, 100, 109, 1.0f}, {98, 100, 109, 0.0f}, // limited to 0..1
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneChange::progress(c.frame, c.start, c.end), c.want) << c.frame;
}

TEST(SceneChangeTest, SlidesLeaveAlongTheirAngleAcrossTheNearerEdge)
{
    struct Case {
        int32_t angle;
        uint32_t width, height;
        float t;
        int32_t x, y;
    };
    const Case cases[] = {
        // |h cos 45| = 763.7 < |w sin 45| = 1357.6: dy = h and dx = h cos / sin.
        {45, 1920, 1080, 1.0f, 1080, 1080},
        {0, 200, 100, 0.5f, 100, 0},
        {90, 200, 100, 0.5f, 0, 50},
        {180, 200, 100, 1.0f, -200, 0},
        {270, 200, 100, 1.0f, 0, -100},
        // |h cos 20| = 94.0 > |w sin 20| = 68.4: dx = w, dy = w tan 20 = 72.8.
        {20, 200, 100, 0.5f, 100, 36},
        // |h cos 30| = 86.6 < |w sin 30| = 100: dy = h, dx = h cos / sin = 173.2.
        {30, 200, 100, 0.5f, 87, 50},
    };
    for (const Case& c : cases) {
        const auto offset = SceneChange::slideOffset(c.angle, c.width, c.height, c.t);
        EXPECT_EQ(offset[0], c.x) << c.angle;
        EXPECT_EQ(offset[1], c.y) << c.angle;
    }
}

TEST(SceneChangeTest, StripsAreLimitedToHalfTheHeight)
{
    EXPECT_EQ(SceneChange::stripCount(5, 100), 5);
    EXPECT_EQ(SceneChange::stripCount(1000, 100), 50);
    EXPECT_EQ(SceneChange::stripCount(51, 101), 50);
    EXPECT_EQ(SceneChange::stripCount(2, 3), 1);
}

TEST(SceneChangeTest, TheTableNamesEveryTransitionWithTheItemsItReads)
{
    const std::vector<std::u16string> names{u"クロスフェード", u"暗転", u"ホワイトアウト", u"スライス", u"ランダムライン",
        u"スライド", u"押し出し", u"スワップ", u"縮小回転", u"回転", u"キューブ回転", u"放射ブラー", u"ぼかし"};
    const uint32_t flags[] = {0, 0, 0, 37, 36, 3, 33, 33, 1, 33, 33, 0, 0};
    const auto& list = SceneChange::defineList();
    ASSERT_EQ(list.size(), names.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, names[i]) << i;
        EXPECT_EQ(list[i].flags, flags[i]) << i;
        EXPECT_TRUE(list[i].function) << i;
    }

    // Enabled items follow the chosen transition (the others stay in their rows, greyed); a
    // wipe reads 反転, ぼかし and 縦横比固定.
    SceneChange effect;
    auto& kind = dynamic_cast<Effect::EffectItemSelect&>(*effect.findItem(u"種類"));
    auto enabled = [&](const char16_t* name) {
        Effect::EffectItem* item = effect.findItem(name);
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item))
            return number->shown && number->enabled;
        auto& check = dynamic_cast<Effect::EffectItemCheck&>(*item);
        return check.shown && check.enabled;
    };
    const char16_t* items[] = {u"角度", u"分割数", u"ぼかし", u"縦方向", u"反転", u"縦横比固定"};
    struct Case {
        int32_t value;
        std::vector<bool> want; // in the order of items
    };
    const Case cases[] = {
        {1, {false, false, false, false, false, false}},
        {3, {false, true, false, true, true, false}},
        {5, {true, false, false, false, true, false}},
        {13, {false, false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        kind.value = c.value;
        effect.updateItemStates();
        for (size_t i = 0; i < std::size(items); ++i)
            EXPECT_EQ(enabled(items[i]), c.want[i]) << c.value << " " << i;
    }

    // Changing the kind refreshes the panes and marks object and scene changed.
    Undo::UpdateFlags edit;
    Effect::EffectRequest request;
    request.code = Effect::EffectRequest::kItemChanged;
    request.edit = &edit;
    EXPECT_TRUE(effect.onRequest(request));
    EXPECT_TRUE(edit.refreshSetting && edit.refreshSettingState && edit.objectChanged && edit.sceneChanged);
    request.code = Effect::EffectRequest::kSetFile;
    EXPECT_FALSE(effect.onRequest(request));
}

TEST(SceneChangeTest, WipeChoicesAreTheTransitionMapItself)
{
    Effect::ChoiceLists::setTransitions(Effect::EffectItemSelect::SharedList::fromNames({u"円", u"四角形"}));
    Effect::WipeFilter wipe;
    SceneChange change;
    const auto& wipeKind = dynamic_cast<Effect::EffectItemSelect&>(*wipe.findItem(u"ワイプの種類"));
    const auto& changeKind = dynamic_cast<Effect::EffectItemSelect&>(*change.findItem(u"種類"));
    // The wipe's item refers to the published map; the scene change lists it past its table.
    EXPECT_EQ(wipeKind.list, &Effect::ChoiceLists::transitions());
    EXPECT_EQ(std::u16string(wipeKind.list->nameOf(1)), u"四角形");
    ASSERT_EQ(changeKind.list->getEntries().size(), 13u + 2u);
    EXPECT_EQ(std::u16string(changeKind.list->nameOf(13)), u"円");
    EXPECT_EQ(std::u16string(changeKind.list->nameOf(14)), u"四角形");
    EXPECT_EQ(std::u16string(changeKind.list->nameOf(12)), u"ぼかし");
    Effect::ChoiceLists::setTransitions(nullptr);
    EXPECT_EQ(changeKind.list->getEntries().size(), 13u);
}

class SceneChangeWarnings : public OutputTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            if (type.level == System::Log::WARN.level)
                warnings.push_back(std::string(source) + ": " + text);
        });
    }
    void TearDown() override
    {
        System::Log::setSink([](const System::Log::Type& type, const char* source, const char* text) {
            if (type.level >= System::Log::ERROR.level)
                std::fprintf(stderr, "%s: %s\n", source, text);
        });
        Fixture::TearDown();
    }
    std::vector<std::string> warnings;
};

TEST_F(SceneChangeWarnings, AMissingBeforePictureOrMaskLeavesTheFrame)
{
    Edit::Scene scene(0, 0);
    Edit::ObjectRef object = scene.createObject(1, 0, 9);
    auto effect = std::make_shared<SceneChange>();
    effect->createCommonResource();
    object->effects = {effect};
    scene.rebuild();
    Render::RenderSection section(&scene, 5);
    section.setObject(object);
    Media::RenderBuffer target(Media::Direct3DService::Get().PixelFormat, {1, 0});
    target.createTexture2D(8, 8);
    target.createRenderTargetView();
    section.state.target = &target;
    effect->controlVideo(section);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Effect::SceneChange::controlVideo: no before frame buffer");

    // A wipe whose entry does not exist: the frame keeps its picture.
    const float red[4] = {1, 0, 0, 1};
    service().context().clear(*target.getTexture(), red);
    Media::ResourceBuffer before(8, 8);
    const float blue[4] = {0, 0, 1, 1};
    before.clear(blue);
    SceneChange::SceneChangeParams params;
    params.effect = effect.get();
    params.before = &before;
    params.target = &target;
    params.t = 0.5f;
    SceneChange::wipe(params, 100000);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], "Effect::SceneChange::wipe: no scene change mask");
    const auto pixels = readPixels(*target.copyToResourceBuffer(true));
    EXPECT_TRUE(near(pixels[4 * 8 + 4], {1, 0, 0, 1}));
}

// The moving transitions against the pictures moved on the CPU: push lays the before picture
// and the after one behind it onto a cleared frame (an odd side leaves a line between them at
// half way, where both roundings go outwards), slide lays the before picture over the after
// one. Both pictures are half transparent in places, so what lies under each shows.
class SceneChangeMoves : public OutputTest::Fixture {
protected:
    static constexpr uint32_t kW = 7, kH = 5;

    static Pixel beforePixel(uint32_t x, uint32_t y)
    {
        return (x + y) % 3 ? Pixel{0.25f * float(x % 4), 0.5f, 0.125f * float(y), 1} : Pixel{0.25f, 0, 0, 0.5f};
    }
    static Pixel afterPixel(uint32_t x, uint32_t y)
    {
        return x % 2 ? Pixel{0, 0.125f * float(y), 0.75f, 1} : Pixel{0, 0, 0.25f, 0.25f};
    }
    static void over(Pixel& under, const Pixel& above)
    {
        for (int c = 0; c < 4; ++c)
            under[c] = above[c] + under[c] * (1.0f - above[3]);
    }
    // The picture moved by (dx, dy) over the pixels.
    static void moved(std::vector<Pixel>& pixels, Pixel (*picture)(uint32_t, uint32_t), int32_t dx, int32_t dy)
    {
        for (int32_t y = 0; y < int32_t(kH); ++y)
            for (int32_t x = 0; x < int32_t(kW); ++x) {
                const int32_t sx = x - dx, sy = y - dy;
                if (sx >= 0 && sy >= 0 && sx < int32_t(kW) && sy < int32_t(kH))
                    over(pixels[size_t(y) * kW + size_t(x)], picture(uint32_t(sx), uint32_t(sy)));
            }
    }

    std::vector<Pixel> run(int32_t kind, float t, bool vertical, bool reverse, int32_t angle, int32_t divide = 5)
    {
        Media::RenderBuffer target(Media::Direct3DService::Get().PixelFormat, {1, 0});
        target.createTexture2D(kW, kH);
        target.createRenderTargetView();
        auto after = makeBuffer(kW, kH, afterPixel);
        after->createShaderResourceView();
        auto& resources = Resource::ResourceService::Get();
        resources.shaders().image(2).drawResourceToRenderBuffer(
            target, *after, resources.blendStates()[Shader::BlendStateList::kCopy].createResource(), nullptr);
        auto before = makeBuffer(kW, kH, beforePixel);
        SceneChange::CommonResource resource;
        SceneChange effect;
        SceneChange::SceneChangeParams params;
        params.effect = &effect;
        params.resource = &resource;
        params.before = before.get();
        params.target = &target;
        params.t = t;
        params.vertical = vertical;
        params.reverse = reverse;
        params.angle = angle;
        params.divide = divide;
        const auto& define = SceneChange::defineList()[size_t(kind)];
        define.function(params, define);
        return readPixels(*target.copyToResourceBuffer(true));
    }
};

TEST_F(SceneChangeMoves, PushesAndSlidesPlaceThePicturesAsMovedOnTheProcessor)
{
    constexpr int32_t kSlide = 5, kPush = 6;
    struct Case {
        int32_t kind;
        float t;
        bool vertical, reverse;
        int32_t angle;
        // Where the before and after pictures go (push), or the before one (slide).
        int32_t beforeX, beforeY, afterX, afterY;
    };
    const Case cases[] = {
        {kPush, 0.5f, false, false, 0, -4, 0, 4, 0},  // 3.5 and -3.5 round apart: column 3 clear
        {kPush, 0.25f, false, true, 0, 2, 0, -5, 0},  // reversed: the after picture comes from the left
        {kPush, 0.5f, true, false, 0, 0, 3, 0, -3},   // downwards: row 2 clear
        {kPush, 0.4f, true, true, 0, 0, -2, 0, 3},
        {kSlide, 0.5f, false, false, 0, -4, 0, 0, 0},
        {kSlide, 0.5f, false, false, 30, -4, -2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " t " << c.t << (c.vertical ? " vertical" : "")
                                        << (c.reverse ? " reversed" : "") << " angle " << c.angle);
        std::vector<Pixel> expected(size_t(kW) * kH, Pixel{0, 0, 0, 0});
        if (c.kind == kSlide) {
            for (uint32_t i = 0; i < expected.size(); ++i)
                expected[i] = afterPixel(i % kW, i / kW);
            moved(expected, beforePixel, c.beforeX, c.beforeY);
        } else {
            moved(expected, beforePixel, c.beforeX, c.beforeY);
            moved(expected, afterPixel, c.afterX, c.afterY);
        }
        const auto actual = run(c.kind, c.t, c.vertical, c.reverse, c.angle);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(near(actual[i], expected[i])) << i % kW << "," << i / kW;
    }
}

// Random lines: the before picture over the after one on the lines whose strip's value of the
// shuffled ramp is not below the progress.
TEST_F(SceneChangeMoves, RandomLinesKeepTheBeforePictureOnTheStripsTheRampKeeps)
{
    constexpr int32_t kRandomLine = 4;
    const std::vector<float> ramp = Resource::NoiseImage::shuffledRamp();
    for (bool vertical : {false, true})
        for (float t : {0.1f, ramp[0], ramp[1], 0.5f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "columns" : "rows") << " t " << t);
            const uint32_t strips = uint32_t(SceneChange::stripCount(5, kH)), size = vertical ? kW : kH;
            std::vector<Pixel> expected(size_t(kW) * kH);
            for (uint32_t i = 0; i < expected.size(); ++i) {
                const uint32_t x = i % kW, y = i / kW;
                expected[i] = afterPixel(x, y);
                if (!(ramp[(vertical ? x : y) * strips / size] < t))
                    over(expected[i], beforePixel(x, y));
            }
            const auto actual = run(kRandomLine, t, vertical, false, 0);
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(near(actual[i], expected[i])) << i % kW << "," << i / kW;
        }
}

} // namespace
