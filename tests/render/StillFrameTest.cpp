// Whether a frame draws what the frame before it drew: the key of a frame's drawing for
// objects that stand still, none for anything that may change with time, and a new key for
// any change between two frames.
#include "render/RenderTestSupport.h"

#include <functional>
#include <optional>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/MovementBase.h"
#include "render/StillFrame.h"

namespace {

using namespace RenderTest;

// A test effect of a registry name, with the items the key reads.
struct Named : TestEffect {
    // The registry name is what decides whether the key treats the effect as one that stands
    // still, so each case picks its name with care; the tag is the same for all.
    Named(const char16_t* name, uint8_t type) : TestEffect(name, type, kVideo, "named") {}
    Effect::EffectItemNumber& number(const char16_t* item, double value)
    {
        // The item is given the address of the effect's inherited list. Holding it by unique_ptr
        // keeps the item where it is when the vector grows, so references handed out earlier stay
        // valid.
        numbers.push_back(std::make_unique<Effect::EffectItemNumber>(&items, item, value, -1000, 1000, 0.01));
        return *numbers.back();
    }
    Effect::EffectItemCheck& check(const char16_t* item, bool value)
    {
        checks.push_back(std::make_unique<Effect::EffectItemCheck>(&items, item, value));
        return *checks.back();
    }
    Effect::EffectItemText& text(const char16_t* item, std::u16string value)
    {
        texts.push_back(std::make_unique<Effect::EffectItemText>(&items, item, std::move(value)));
        return *texts.back();
    }
    // As members of the derived struct these are destroyed before the inherited list that the
    // items were given.
    std::vector<std::unique_ptr<Effect::EffectItemNumber>> numbers;
    std::vector<std::unique_ptr<Effect::EffectItemCheck>> checks;
    std::vector<std::unique_ptr<Effect::EffectItemText>> texts;
};

std::shared_ptr<Named> figure()
{
    auto e = std::make_shared<Named>(u"図形", EffectBase::kInput);
    // The size is the first number, so tests reach it through numbers.front() to make the figure
    // move.
    e->number(u"サイズ", 100);
    return e;
}

std::shared_ptr<Named> output()
{
    auto e = std::make_shared<Named>(u"標準描画", EffectBase::kOutput);
    // X is the first number; the test of key changes sets it from 10 to 11 through
    // numbers.front().
    e->number(u"X", 10);
    return e;
}

// With the defaults, speed 0 and no scrolling, the text stands still; either argument alone is
// enough to leave the frame without a key.
std::shared_ptr<Named> text(std::u16string shown, double speed = 0, bool scroll = false)
{
    auto e = std::make_shared<Named>(u"テキスト", EffectBase::kInput);
    e->number(u"表示速度", speed);
    e->text(u"テキスト", std::move(shown));
    e->check(u"文字毎に個別オブジェクト", false);
    e->check(u"自動スクロール", scroll);
    return e;
}

std::shared_ptr<Named> picture(bool sequence)
{
    auto e = std::make_shared<Named>(u"画像ファイル", EffectBase::kInput);
    e->text(u"ファイル", u"a.png");
    e->check(u"連番ファイル", sequence);
    return e;
}

// No value means that the frame may change with time and cannot be matched with another. Call it
// after build().
std::optional<std::string> keyAt(SceneBuilder& builder, int32_t frame)
{
    return Render::StillFrame::key(*builder.scene, frame);
}

TEST(StillFrame, ObjectsThatStandStillGiveOneKeyAtEveryFrame)
{
    struct Case {
        const char* what;
        std::function<void(SceneBuilder&)> build;
    };
    const Case cases[] = {
        {"a figure drawn", [](SceneBuilder& b) { b.add(0, 0, 9, {figure(), output()}); }},
        {"a still text and a blurred picture",
            [](SceneBuilder& b) {
                auto blur = std::make_shared<Named>(u"ぼかし", EffectBase::kFilter);
                blur->number(u"範囲", 5);
                b.add(0, 0, 9, {picture(false), blur, output()});
                b.add(1, 0, 9, {text(u"テスト Text"), output()});
            }},
        {"an effect off that would move",
            [](SceneBuilder& b) {
                auto moving = std::make_shared<Named>(u"テスト入力", EffectBase::kFilter);
                // The same effect name, when switched on, denies the frame a key in the next test;
                // switched off it draws nothing and must not count.
                moving->disabled = true;
                b.add(0, 0, 9, {figure(), moving, output()});
            }},
        {"no object", [](SceneBuilder&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBuilder builder;
        c.build(builder);
        builder.build();
        // Both frames lie inside the objects' range of 0 to 9, so nothing enters or leaves between
        // them.
        const auto three = keyAt(builder, 3), four = keyAt(builder, 4);
        // Two empty optionals compare equal, so without this check the comparison below would also
        // pass when neither frame has a key.
        ASSERT_TRUE(three.has_value());
        EXPECT_EQ(three, four);
    }
}

TEST(StillFrame, AnythingThatMayChangeWithTimeHasNoKey)
{
    struct Case {
        const char* what;
        std::function<void(SceneBuilder&)> build;
    };
    const Case cases[] = {
        {"an item moving between two values",
            [](SceneBuilder& b) {
                auto moving = figure();
                auto& size = *moving->numbers.front();
                // A movement, a second value and a different number in it together make the size
                // run from 100 to 200 over the object.
                size.setMovement(Effect::MovementBase::find(u"直線移動"));
                size.resizeValues(2);
                size.setValue(1, 200);
                b.add(0, 0, 9, {moving, output()});
            }},
        {"a random movement over one value",
            [](SceneBuilder& b) {
                auto random = figure();
                // The item keeps its single value, so a check on the number of values alone would
                // take it for still; the kind of movement has to be looked at too.
                random->numbers.front()->setMovement(Effect::MovementBase::find(u"ランダム移動"));
                b.add(0, 0, 9, {random, output()});
            }},
        {"an effect not known to stand still", [](SceneBuilder& b) {
             // An effect is taken as changing unless its kind is known to stand still, so an
             // unfamiliar name is enough to withhold the key.
             b.add(0, 0, 9, {std::make_shared<Named>(u"テスト入力", EffectBase::kInput), output()});
         }},
        {"a numbered picture sequence", [](SceneBuilder& b) { b.add(0, 0, 9, {picture(true), output()}); }},
        {"text shown over time", [](SceneBuilder& b) { b.add(0, 0, 9, {text(u"abc", 10), output()}); }},
        {"scrolling text", [](SceneBuilder& b) { b.add(0, 0, 9, {text(u"abc", 0, true), output()}); }},
        {"text with a control tag", [](SceneBuilder& b) { b.add(0, 0, 9, {text(u"<?a=1?>abc"), output()}); }},
        {"a control object above a still one",
            [](SceneBuilder& b) {
                // Nothing in this scene moves, yet an active control object alone is enough for
                // the frame to have no key.
                b.add(0, 0, 9, {std::make_shared<Named>(u"グループ制御", EffectBase::kControl)});
                b.add(1, 0, 9, {figure(), output()});
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBuilder builder;
        c.build(builder);
        builder.build();
        EXPECT_FALSE(keyAt(builder, 3).has_value());
    }
}

TEST(StillFrame, TheKeyChangesWithWhatTheFrameDraws)
{
    SceneBuilder builder;
    auto drawn = output();
    builder.add(0, 0, 9, {figure(), drawn});
    // This object starts at frame 5, so frame 3 draws one object and frame 5 draws two.
    builder.add(1, 5, 9, {figure(), output()});
    builder.build();
    const auto before = keyAt(builder, 3);
    ASSERT_TRUE(before.has_value());
    // Another object enters.
    EXPECT_NE(keyAt(builder, 5), before);
    // An item's value, the layer's offset, the clipping flag, an effect switched off, the
    // scene's size.
    const std::vector<std::function<void()>> changes = {
        [&] { drawn->numbers.front()->setValue(0, 11); },
        [&] { builder.scene->getLayerEntry(0).layer->x = 4; },
        [&] { builder.scene->getLayerEntry(0).findObjectAtFrame(3)->clipping = true; },
        [&] { drawn->disabled = true; },
        [&] { builder.scene->width = 64; },
    };
    // The changes add up, so each key is compared with the one just before it. Against the first
    // key, a layer offset that the key ignored would go unnoticed, as X = 11 already made it
    // differ.
    auto last = before;
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        const auto now = keyAt(builder, 3);
        // An empty optional also differs from the last key, so the comparison alone would accept a
        // change that lost the key.
        ASSERT_TRUE(now.has_value());
        EXPECT_NE(now, last);
        last = now;
    }
}

} // namespace

// An object's filters give the same picture of the same input at every frame when they stand
// still, however its drawing moves; a filter that may change with time, or none at all, gives
// no key.
TEST(StillFrame, FiltersThatStandStillHaveAKeyWhateverTheDrawingDoes)
{
    auto blur = [](double range) {
        auto e = std::make_shared<Named>(u"ぼかし", EffectBase::kFilter);
        e->number(u"範囲", range);
        return e;
    };
    // Changes the effect it is given and returns the same one. It needs at least one number,
    // because it reads front().
    auto moving = [](std::shared_ptr<Named> e) {
        auto& first = *e->numbers.front();
        first.setMovement(Effect::MovementBase::find(u"直線移動"));
        first.resizeValues(2);
        // The end value is the start plus 100, so it always differs: a blur range of 5 runs to
        // 105, X from 10 to 110.
        first.setValue(1, first.value(0) + 100);
        return e;
    };
    struct Case {
        const char* what;
        // The builder step hands back the object, because the filters' key is asked of a single
        // object and not of a scene at a frame.
        std::function<Edit::ObjectRef(SceneBuilder&)> build;
        bool keyed;
    };
    const Case cases[] = {
        {"a still blur of a moving drawing",
            [&](SceneBuilder& b) { return b.add(0, 0, 9, {picture(false), blur(5), moving(output())}); }, true},
        {"a still blur of a moving figure", [&](SceneBuilder& b) { return b.add(0, 0, 9, {moving(figure()), blur(5)}); },
            true},
        {"a blur whose range moves", [&](SceneBuilder& b) { return b.add(0, 0, 9, {picture(false), moving(blur(5))}); },
            false},
        {"a filter not known to stand still",
            [&](SceneBuilder& b) {
                // A filter of a kind that is not known counts as changing, even with no item that
                // moves.
                return b.add(0, 0, 9, {picture(false), std::make_shared<Named>(u"テストフィルタ", EffectBase::kFilter)});
            },
            false},
        {"no filter", [&](SceneBuilder& b) { return b.add(0, 0, 9, {picture(false), output()}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneBuilder builder;
        const Edit::ObjectRef object = c.build(builder);
        builder.build();
        std::string key;
        // The result says whether there is a key; the text itself goes into the second argument.
        // No frame is passed, so the answer has to hold for the object's whole length.
        EXPECT_EQ(Render::StillFrame::appendFilters(*object, key), c.keyed);
    }
    // The key names the filter's items.
    SceneBuilder builder;
    // Picture and kind of filter are the same in both objects; the blur range is 5 in one and 6 in
    // the other.
    const Edit::ObjectRef five = builder.add(0, 0, 9, {picture(false), blur(5)});
    const Edit::ObjectRef six = builder.add(1, 0, 9, {picture(false), blur(6)});
    builder.build();
    std::string fiveKey, sixKey;
    // Both calls must succeed first, since the texts are compared as keys only when each object
    // has one.
    ASSERT_TRUE(Render::StillFrame::appendFilters(*five, fiveKey));
    ASSERT_TRUE(Render::StillFrame::appendFilters(*six, sixKey));
    EXPECT_NE(fiveKey, sixKey);
}
