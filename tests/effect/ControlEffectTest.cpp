// What the group, audio-group and time controls compute for one frame: the frame the time
// control reads its curve at, the gains of an audio group, and the world, projection and
// flatness a group leaves in the scope it opens.
#include <gtest/gtest.h>

#include <memory>

#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/object/GroupAudioControl.h"
#include "effect/object/GroupControl.h"
#include "effect/object/TimeControl.h"
#include "render/RenderSection.h"

namespace {

using Effect::GroupAudioControl;
using Effect::GroupControl;
using Effect::TimeControl;
using Render::RowMatrix;
using Render::ScopeRecord;

// The frame is first held, then multiplied, then wrapped over length + 1 frames. For local 9,
// repeat 3 and drop 5, 9 is held at 5 and gives 15; multiplying first would give 27, held at 25.
TEST(ControlEffectTest, TheTimeControlReadsItsCurveAtTheRepeatedAndHeldFrame)
{
    struct Case {
        int64_t local, length;
        int32_t repeat, drop;
        int64_t want;
    };
    const Case cases[] = {
        {60, 100, 1, 1, 60},   // untouched: the frame itself
        {60, 100, 2, 1, 19},   // twice as fast, wrapped over 101 frames
        {100, 100, 2, 1, 99},
        {0, 100, 1, 5, 0},     // held for five frames
        {4, 100, 1, 5, 0},
        {7, 100, 1, 5, 5},
        {9, 100, 3, 5, 15},
        {37, 0, 4, 3, 0},      // a one-frame object stays on its frame
        // Beyond 32 bits: 2e9 x 100 wraps over 2,100,000,001 frames.
        {2000000000, 2100000000, 100, 1, 499999905},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeControl::curveFrame(c.local, c.length, c.repeat, c.drop), c.want)
            << "local " << c.local << " length " << c.length << " repeat " << c.repeat << " drop " << c.drop;
}

// Volume is a percentage for both sides, and the balance then reduces one of them: positive values
// the left, negative ones the right. Volume 200 with balance -50 gives left 2.0 and right 2.0 x
// 0.5 = 1.0.
TEST(ControlEffectTest, AnAudioGroupTakesTheBalanceFromTheSideItTurnsAwayFrom)
{
    struct Case {
        float volume, balance, left, right;
    };
    const Case cases[] = {
        {100, 0, 1.0f, 1.0f},
        {100, 50, 0.5f, 1.0f},
        {200, -50, 2.0f, 1.0f},
        {50, -100, 0.5f, 0.0f},
        {0, 30, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const GroupAudioControl::Gains g = GroupAudioControl::gains(c.volume, c.balance);
        EXPECT_FLOAT_EQ(g.left, c.left) << c.volume << " / " << c.balance;
        EXPECT_FLOAT_EQ(g.right, c.right) << c.volume << " / " << c.balance;
    }
}

class GroupScopeTest : public ::testing::Test {
protected:
    GroupScopeTest() : scene(1, 0), section(&scene, 0)
    {
        scene.width = 400;
        scene.height = 200;
    }
    // A failed ASSERT leaves only this helper; the test goes on, already marked as failed. The
    // cast gives null both for an unknown name and for an item that is not a number.
    void set(GroupControl& group, const char16_t* item, double value)
    {
        auto* number = dynamic_cast<Effect::EffectItemNumber*>(group.findItem(item));
        ASSERT_NE(number, nullptr);
        number->setValue(0, value);
    }
    std::shared_ptr<ScopeRecord> open(GroupControl& group, const std::shared_ptr<ScopeRecord>& parent)
    {
        // The new scope is linked to its parent and made the opening scope first, because
        // controlVideo() fills in whatever scope it finds there.
        auto scope = std::make_shared<ScopeRecord>();
        scope->parent = parent;
        section.openingScope = scope;
        group.controlVideo(section);
        return scope;
    }
    static void expectNear(const RowMatrix& a, const RowMatrix& b)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.at(r, c), b.at(r, c), 1e-5f) << "row " << r << " column " << c;
    }

    // section holds the address of scene, so scene has to be declared first: members are
    // constructed in this order and destroyed in reverse.
    Edit::Scene scene;
    Render::RenderSection section;
};

TEST_F(GroupScopeTest, AnOuterGroupLooksFromItsOwnPositionAndAnInnerOneThroughIt)
{
    GroupControl outer;
    set(outer, u"X", 300);
    set(outer, u"Y", -40);
    const auto outerScope = open(outer, nullptr);
    EXPECT_TRUE(GroupControl::isFlat(*outerScope)) << "a move in the screen plane keeps the group flat";
    expectNear(outerScope->world, RowMatrix::translation(300, -40, 0));
    ASSERT_TRUE(outerScope->hasViewProjection);
    expectNear(outerScope->viewProjection, Render::RenderSection::getScreenProjection(300, -40, 400, 200));
    // A point at z = 0 lands where the plain screen mapping puts it.
    const auto p = (outerScope->world * outerScope->viewProjection).transform({10, 20, 0, 1});
    // Dividing by p[3] completes the projection. x is 300 + 10 = 310 over half the width, giving
    // 1.55; y is -40 + 20 = -20 over half the height with the sign turned, giving 0.2.
    EXPECT_NEAR(p[0] / p[3], 2.0f * 310 / 400, 1e-5f);
    EXPECT_NEAR(p[1] / p[3], -2.0f * -20 / 200, 1e-5f);

    GroupControl inner;
    set(inner, u"X", 50);
    set(inner, u"Z軸回転", 90);
    set(inner, u"拡大率", 200);
    const auto innerScope = open(inner, outerScope);
    // Points are row vectors, so the group's own transform stands on the left and is applied
    // before the outer one.
    expectNear(innerScope->world, GroupControl::localTransform(50, 0, 0, 0, 0, 90, 200) * outerScope->world);
    // An inner group takes over the outer projection instead of building one from its own
    // position.
    expectNear(innerScope->viewProjection, outerScope->viewProjection);
    EXPECT_FALSE(GroupControl::isFlat(*innerScope));
    // Turned a quarter and doubled, then moved: (1, 0) goes to (0, 2) + (50, 0) + (300, -40).
    const auto q = innerScope->world.transform({1, 0, 0, 1});
    EXPECT_NEAR(q[0], 350, 1e-4f);
    EXPECT_NEAR(q[1], -38, 1e-4f);

    GroupControl deep;
    // This group has no settings of its own, so the result can come only from its parent.
    const auto deepScope = open(deep, innerScope);
    EXPECT_FALSE(GroupControl::isFlat(*deepScope)) << "a group inside a turned one is not flat";
}

TEST_F(GroupScopeTest, TheGroupsHandleStandsAtItsPosition)
{
    GroupControl group;
    set(group, u"X", 30);
    set(group, u"Y", -20);
    set(group, u"Z", 5);
    section.state.x = 1;
    section.state.opacity = 0.5f;
    const Effect::OutputView view = group.getOutputView(section);
    // The 1 already in the section's state is added to the group's 30, and the opacity is passed
    // through.
    EXPECT_FLOAT_EQ(view.x, 31);
    EXPECT_FLOAT_EQ(view.y, -20);
    EXPECT_FLOAT_EQ(view.z, 5);
    EXPECT_FLOAT_EQ(view.opacity, 0.5f);
}

TEST_F(GroupScopeTest, DepthMakesAGroupThreeDimensional)
{
    GroupControl group;
    set(group, u"Z", 1);
    EXPECT_FALSE(GroupControl::isFlat(*open(group, nullptr)));
    set(group, u"Z", 0);
    set(group, u"拡大率", 0);
    // A scale of 0 squeezes every point onto the origin, and such a group does not count as flat
    // although its depth is 0.
    const auto collapsed = open(group, nullptr);
    EXPECT_FALSE(GroupControl::isFlat(*collapsed));
    const auto p = collapsed->world.transform({30, -70, 5, 1});
    EXPECT_FLOAT_EQ(p[0], 0);
    EXPECT_FLOAT_EQ(p[1], 0);
}

} // namespace
