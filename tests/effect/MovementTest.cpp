// Values of every movement at chosen frames, against values worked out by hand from the
// formulas (the working is in the comments). Everything runs in doubles without fused
// multiply-add, so most expectations are exact; those that go through a three-argument
// hypot allow a few ulps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "effect/Movements.h"

using Effect::EffectItemNumber;
using Effect::MovementBase;
using Effect::ObjectFrame;

namespace {

struct Case {
    const char* what;
    const char16_t* movement;
    std::vector<int32_t> values;
    uint32_t flags;
    int32_t start, end;
    std::vector<int32_t> middles;
    double frame;
    double expected;
    double tolerance; // 0: exact
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table{
        // One value, whatever the frame.
        {"no move", u"移動無し", {42}, 0, 0, 100, {}, 77, 42, 0},
        {"movie range gives its start", u"再生範囲", {7, 90}, 0, 0, 100, {}, 50, 7, 0},
        // a + (b - a) x elapsed / length = 0 + 200 x 0 / 100, 200 x 100 / 100, 200 x 25 / 100.
        {"linear first frame", u"直線移動", {0, 200}, 0, 0, 100, {}, 0, 0, 0},
        {"linear last frame", u"直線移動", {0, 200}, 0, 0, 100, {}, 100, 200, 0},
        {"linear quarter", u"直線移動", {0, 200}, 0, 0, 100, {}, 25, 50, 0},
        // Accelerate eases only section 0: s = 15 / 30 = 0.5, a = 0, b = 30, m = 15,
        // Bezier(0, 0, 15, 30; 0.5) = 3 x 0.25 x 0.5 x 15 + 0.125 x 30 = 5.625 + 3.75.
        {"linear accelerate first section", u"直線移動", {0, 30, 60, 90}, 1, 0, 90, {30, 60}, 15, 9.375, 0},
        // Section 1 stays straight: 30 + 30 x 15 / 30.
        {"linear accelerate middle section", u"直線移動", {0, 30, 60, 90}, 1, 0, 90, {30, 60}, 45, 45, 0},
        // Decelerate eases the last: s = 0.5, a = 60, b = 90, c1 = m = 75, c2 = b:
        // 0.125 x 60 + 0.375 x 75 + 0.375 x 90 + 0.125 x 90 = 7.5 + 28.125 + 33.75 + 11.25.
        {"linear decelerate last section", u"直線移動", {0, 30, 60, 90}, 2, 0, 90, {30, 60}, 75, 80.625, 0},
        // Each section shows its first value; the third value is never shown.
        {"teleport first section", u"瞬間移動", {10, 20, 30}, 0, 0, 100, {50}, 25, 10, 0},
        {"teleport second section", u"瞬間移動", {10, 20, 30}, 0, 0, 100, {50}, 75, 20, 0},
        {"teleport end frame", u"瞬間移動", {10, 20, 30}, 0, 0, 100, {50}, 100, 20, 0},
        // 100 + 2 x 30.5 (fractional frames from the object's first frame 10).
        {"speed", u"移動量指定", {100, 2}, 4, 10, 200, {}, 40.5, 161, 0},
        // Chords 30 sqrt3 and 10 sqrt3: progress 0.5 walks r = 20 sqrt3 on segment 0,
        // u = 2/3, value 30 x 2/3.
        {"linear speed half", u"直線移動(時間制御)", {0, 30, 40}, 0, 0, 100, {}, 50, 20, 1e-12},
        // Progress 0.75: r = 30 sqrt3 is not above segment 0, u = 1: exactly a1.
        {"linear speed reaches a1 at 0.75", u"直線移動(時間制御)", {0, 30, 40}, 0, 0, 100, {}, 75, 30, 1e-12},
        // All anchors equal: total 0, segment 0 takes r = 0, u = 0.
        {"linear speed flat", u"直線移動(時間制御)", {5, 5, 5}, 0, 0, 100, {}, 60, 5, 0},
        // Two anchors, both flags: Q- = Q0, Q2 = Q1, c1 = 0, c2 = 100, k1 = k2 = 0.375.
        // o = 0.5: s = 0.140625 + 0.234375 + 0.125 = 0.5; Bezier(0, 0, 100, 100; 0.5) = 50.
        {"interpolation middle", u"補間移動", {0, 100}, 3, 0, 100, {}, 50, 50, 1e-12},
        // o = 0.25: s = 3 x .25 x .5625 x .375 + 3 x .0625 x .75 x .625 + .015625 = 0.26171875;
        // 100 (3 s^2 (1 - s) + s^3) = 16.96363687515...
        {"interpolation eased quarter", u"補間移動", {0, 100}, 3, 0, 100, {}, 25, 16.963636875152588, 1e-9},
        // Flags clear: Q- = 5/3 x 0 - 100 + 1/3 x 100 = -66.67, Q2 = 5/3 x 100 - 0 + 0 = 166.67;
        // c1 = 0 + 4/15 x 100, c2 = 100 - 4/15 x 100; same s: 24.3302273750...
        {"interpolation free quarter", u"補間移動", {0, 100}, 0, 0, 100, {}, 25, 24.330227375030518, 1e-9},
        // Even anchors on equal sections lie on a straight line: value 45 at the middle of
        // section 1 (o = 0.5 gives s = 0.5 and symmetric handles).
        {"interpolation even line", u"補間移動", {0, 30, 60, 90}, 3, 0, 90, {30, 60}, 45, 45, 1e-9},
        // Uneven sections (20 and 80 frames) warp time: k1 = 0.75 x 20 / 40, k2 = 0.75 x 20 / 100.
        {"interpolation uneven short", u"補間移動", {0, 50, 100}, 3, 0, 100, {20}, 10, 24.171382141113277, 1e-9},
        {"interpolation uneven long", u"補間移動", {0, 50, 100}, 3, 0, 100, {20}, 60, 86.31542510986327, 1e-9},
        // The whole curve 0, 30, 40 with extrapolated ends, walked by chords.
        {"interpolation speed half", u"補間移動(時間制御)", {0, 30, 40}, 0, 0, 100, {}, 50, 19.810327721880352, 1e-9},
        {"interpolation speed two", u"補間移動(時間制御)", {0, 100}, 0, 0, 100, {}, 25, 25.057158203124995, 1e-9},
        {"interpolation speed flat", u"補間移動(時間制御)", {7, 7, 7}, 0, 0, 100, {}, 33, 7, 0},
    };
    return table;
}

std::unique_ptr<EffectItemNumber> makeItem(const Case& c)
{
    auto item = std::make_unique<EffectItemNumber>(nullptr, u"X", 0, -1000, 1000, 1);
    item->setMovement(MovementBase::find(c.movement));
    item->values = c.values;
    item->flags = c.flags;
    return item;
}

} // namespace

TEST(MovementTest, ValuesFollowTheFormulas)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const auto item = makeItem(c);
        ObjectFrame frame;
        frame.start = c.start;
        frame.end = c.end;
        frame.middles = c.middles;
        const double value = item->getValueAtTime(frame, c.frame);
        if (c.tolerance == 0)
            EXPECT_EQ(value, c.expected);
        else
            EXPECT_NEAR(value, c.expected, c.tolerance);
    }
}

// The random unit and the path through it, worked with the hash step by step in 64-bit
// arithmetic (see the movement): item "X", step 1, range -1000..1000 gives the seed
// 0x43490a1a; start 10, layer 3, part 0 and elapsed 22 with the period 15 give cell 1 at
// c = 7/15 between the targets of cells 0 and 2, -67.72654604759654.
TEST(MovementTest, RandomIsTheSpecifiedHash)
{
    EXPECT_EQ(Effect::RandomMove::unit(1, 0), 0.36670997738838196);
    EXPECT_EQ(Effect::RandomMove::unit(0x12345678, -5), 0.35571712255477905);

    EffectItemNumber item(nullptr, u"X", 0, -1000, 1000, 1);
    EXPECT_EQ(item.getRandomSeed(), 0x43490a1au);
    item.fromString("-100,100,ランダム移動,4|15");
    ObjectFrame frame;
    frame.start = 10;
    frame.end = 400;
    frame.layer = 3;
    EXPECT_EQ(item.getValueAtFrame(frame, 32), -67.72654604759654);
    frame.part = 1;
    EXPECT_EQ(item.getValueAtFrame(frame, 32), -105.12709095455509);

    // Equal bounds are constant; a period of 0 or 1 changes target every frame; 15.7 is 15.
    EffectItemNumber flat(nullptr, u"Y", 0, -1000, 1000, 1);
    flat.fromString("5,5,ランダム移動,4|15");
    for (int f = 10; f < 40; ++f)
        EXPECT_DOUBLE_EQ(flat.getValueAtFrame(frame, f), 5);
    EffectItemNumber fifteen(nullptr, u"X", 0, -1000, 1000, 1);
    fifteen.fromString("-100,100,ランダム移動,4|15.7");
    frame.part = 0;
    EXPECT_EQ(fifteen.getValueAtFrame(frame, 32), -67.72654604759654);
}

TEST(MovementTest, GroupedPointsMoveAlongOneCurve)
{
    // X travels 0 -> 30 -> 40 while Y and Z travel 0 -> 0 -> 30: grouped, the chords are
    // 30 and sqrt(10^2 + 30^2) = 31.62..., so X reaches 30 at progress 30 / 61.62.
    std::vector<Effect::EffectItem*> list;
    EffectItemNumber x(&list, u"X", 0, -1000, 1000, 1), y(&list, u"Y", 0, -1000, 1000, 1),
        z(&list, u"Z", 0, -1000, 1000, 1);
    Effect::EffectItemNumberGroup group(&list, {&x, &y, &z});
    for (EffectItemNumber* item : {&x, &y, &z})
        item->setMovement(MovementBase::find(u"直線移動(時間制御)"));
    x.values = {0, 30, 40};
    y.values = z.values = {0, 0, 30};
    const double l0 = std::hypot(30.0, 0.0, 0.0), l1 = std::hypot(10.0, 30.0, 30.0);
    ObjectFrame frame;
    frame.end = 1000;
    const double at = 1000 * l0 / (l0 + l1);
    EXPECT_NEAR(x.getValueAtTime(frame, at), 30, 1e-9);
    EXPECT_NEAR(y.getValueAtTime(frame, at), 0, 1e-9);
    group.grouped = false; // each alone: X is at 30 / 40 of its own length
    EXPECT_NEAR(x.getValueAtTime(frame, 750), 30, 1e-9);
    // The anchor times of the grouped walk: one inner anchor at l0 / (l0 + l1).
    group.grouped = true;
    const auto times = x.movement->getAnchorTimes(frame, x);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], l0 / (l0 + l1), 1e-12);
    EXPECT_EQ(x.movement->getCurrentSection(x, x.timeAt(frame, 900)), 1);
}

TEST(MovementTest, TimeCurveRemapsProgress)
{
    EffectItemNumber item(nullptr, u"X", 0, -1000, 1000, 1);
    item.setMovement(MovementBase::find(u"直線移動(時間制御)"));
    item.values = {0, 100};
    ObjectFrame frame;
    frame.end = 100;
    // A symmetric curve keeps the middle; the ends stay.
    item.easing = {0.42, 0, 0.42, 0};
    EXPECT_NEAR(item.getValueAtFrame(frame, 50), 50, 1e-6);
    EXPECT_NEAR(item.getValueAtFrame(frame, 0), 0, 1e-9);
    EXPECT_NEAR(item.getValueAtFrame(frame, 100), 100, 1e-9);
    EXPECT_LT(item.getValueAtFrame(frame, 25), 25);
    // Keys (0, 0) and (0.5, 1): done at half time, constant after.
    item.easing = {0, 0, 0.1, 0.1, 0.5, 1, 0.1, 0};
    EXPECT_NEAR(item.getValueAtFrame(frame, 50), 100, 1e-9);
    EXPECT_EQ(item.getValueAtFrame(frame, 80), 100);
    // Six values are no curve; neither is any curve under a movement without time control.
    item.easing = {0.25, 0.1, 0.25, 0.1, 0, 0};
    EXPECT_EQ(item.getValueAtFrame(frame, 30), 30);
    item.easing = {0.25, 0.1, 0.25, 1};
    item.setMovement(MovementBase::find(u"直線移動"));
    item.values = {0, 100};
    EXPECT_EQ(item.getValueAtFrame(frame, 30), 30);
}

TEST(MovementTest, SectionTimeOfAFrame)
{
    const std::vector<int32_t> middles{30, 60};
    ObjectFrame frame;
    frame.start = 100;
    frame.end = 190;
    frame.middles = middles;
    // A frame on a middle point starts the next section.
    auto t = frame.sectionTime(130);
    EXPECT_EQ(t.index, 1);
    EXPECT_EQ(t.elapsed, 0);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.length, 30);
    t = frame.sectionTime(190);
    EXPECT_EQ(t.index, 2);
    EXPECT_EQ(t.progress, 1);
    // A fractional frame: the index from the truncated frame, elapsed from the fraction.
    t = frame.sectionTime(129.5);
    EXPECT_EQ(t.index, 0);
    EXPECT_EQ(t.elapsed, 29.5);
    // An object of length 0.
    ObjectFrame single;
    single.start = single.end = 5;
    t = single.sectionTime(5);
    EXPECT_EQ(t.length, 1);
    EXPECT_EQ(t.progress, 0);
}

TEST(MovementTest, AnchorsThatHandlesMayEdit)
{
    EffectItemNumber item(nullptr, u"X", 0, -1000, 1000, 1);
    item.setMovement(MovementBase::find(u"瞬間移動"));
    item.values = {1, 2, 3};
    EXPECT_TRUE(item.movement->isAnchorValue(item, 1));
    EXPECT_FALSE(item.movement->isAnchorValue(item, 2));
    // The whole item moves every value the movement lets a handle move.
    EXPECT_TRUE(item.addValue(Effect::AnchorTarget{Effect::AnchorTarget::kWholeItem, 2}, 10));
    EXPECT_EQ(item.values, (std::vector<int32_t>{11, 12, 3}));
    // A boundary code addresses its own value when the item keeps one per boundary.
    item.setValue(Effect::AnchorTarget{1, 2}, 50);
    EXPECT_EQ(item.values[1], 50);
    EXPECT_FALSE(item.addValue(Effect::AnchorTarget{2, 2}, 1)); // the last, not editable here
    item.setMovement(MovementBase::find(u"移動量指定"));
    item.values = {100, 2};
    EXPECT_FALSE(item.addValue(Effect::AnchorTarget{1, 1}, 5));
    EXPECT_TRUE(item.addValue(Effect::AnchorTarget{0, 1}, 5));
    EXPECT_EQ(item.values[0], 105);
}
