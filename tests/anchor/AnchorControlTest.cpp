// The mouse on the preview's handles: which handle a press takes, what the effects receive
// while dragging, and how a drag ends.
#include <gtest/gtest.h>

#include "AnchorTestSupport.h"

namespace {

using namespace AnchorTest;
using Anchor::AnchorControl;
using Anchor::AnchorEvent;
using Anchor::AnchorList;

// Object space as the normalised frame, in front of the camera.
Anchor::Matrix4 front()
{
    // For the z = 0 points these tests add, x and y come through this matrix unchanged with w = 1,
    // so a given position is already the normalised place in the frame.
    Anchor::Matrix4 m = identity();
    m[10] = 0;
    m[14] = 0.5f;
    return m;
}

// A 200 x 200 picture at the control's origin: normalised (0, 0) is pixel (100, 100),
// and one normalised unit is 100 pixels.
class AnchorControlTest : public ::testing::Test {
protected:
    FakeHost host;
    AnchorControl control{host};

    // The host gets a raw pointer, so the fixture's own vector shares ownership and keeps the
    // object alive even after a list that refers to it is replaced.
    std::shared_ptr<Edit::Object> object()
    {
        auto o = std::make_shared<Edit::Object>();
        o->layer = 0;
        objects.push_back(o);
        host.objects.push_back(o.get());
        return o;
    }
    std::shared_ptr<RecordingEffect> effect()
    {
        auto e = std::make_shared<RecordingEffect>();
        effects.push_back(e);
        return e;
    }
    // Kind 6 (20-pixel circle) or 8 (36-pixel) at a pixel of the picture.
    static Anchor::AnchorItem& add(AnchorList& list, uint32_t kind, const Anchor::ObjectRef& o,
        const Anchor::EffectRef& e, int32_t code, float px, float py, uint32_t flags)
    {
        // The inverse of the picture's mapping, with y turned over because pixels count downwards:
        // pixel (40, 100) becomes (-0.6, 0), and pixel (100, 190) becomes (0, -0.9).
        const Anchor::Point3 p{(px - 100) / 100, (100 - py) / 100, 0};
        return kind == Anchor::kPoint20 ? list.addPoint<Anchor::kPoint20>(o, e, code, p, front(), flags)
                                        : list.addPoint<Anchor::kPoint36>(o, e, code, p, front(), flags);
    }
    void show(std::unique_ptr<AnchorList> list)
    {
        control.setPictureRect(0, 0, 200, 200, 200);
        control.setAnchorList(std::move(list));
    }
    // The move comes first, as with a real mouse, so that the pointer is already over the handle
    // when the button goes down.
    void press(float x, float y, uint32_t modifiers = 0)
    {
        control.onMouseMove(x, y);
        control.onLeftButtonDown(x, y, modifiers, false);
    }

    std::vector<std::shared_ptr<Edit::Object>> objects;
    std::vector<std::shared_ptr<RecordingEffect>> effects;
};

// Each case makes the earlier criteria equal or sets them against the one tested: in the first, A
// is exactly under the mouse and B four pixels off, yet B wins by its kind. B is added second and
// wins four times, so the order of adding decides nothing but the full tie.
TEST_F(AnchorControlTest, OverlappingHandlesGoToLowerKindThenNearerCentreThenFocusThenCode)
{
    struct Case {
        const char* what;
        uint32_t kindA, kindB;
        float xA, xB;      // centres on the row y = 100
        int32_t codeA, codeB;
        bool focusB;
        int winner;        // 0: A, 1: B
    };
    const Case cases[] = {
        {"lower kind", Anchor::kPoint36, Anchor::kPoint20, 100, 104, 0, 0, false, 1},
        {"nearer centre", Anchor::kPoint20, Anchor::kPoint20, 96, 101, 0, 0, false, 1},
        {"focused object", Anchor::kPoint20, Anchor::kPoint20, 100, 100, 0, 0, true, 1},
        {"lower section code", Anchor::kPoint20, Anchor::kPoint20, 100, 100, 5, 2, false, 1},
        {"first stays on a full tie", Anchor::kPoint20, Anchor::kPoint20, 100, 100, 2, 2, false, 0},
    };
    for (const Case& c : cases) {
        auto list = std::make_unique<AnchorList>();
        auto a = object(), b = object();
        add(*list, c.kindA, a, effect(), c.codeA, c.xA, 100, 0);
        add(*list, c.kindB, b, effect(), c.codeB, c.xB, 100, 0);
        show(std::move(list));
        host.focus = c.focusB ? b.get() : nullptr;
        Anchor::AnchorItem* hit = control.hitTest(100, 100);
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->object.get(), c.winner ? b.get() : a.get()) << c.what;
    }
}

// The axis with the larger absolute offset is kept and the other becomes 0, so (3, -7) arrives as
// (0, -7). A handle with kRawOffset gets both numbers as they are.
TEST_F(AnchorControlTest, ShiftKeepsTheDominantAxisExceptForRawHandles)
{
    struct Case {
        int32_t x, y;
        uint32_t flags;
        int32_t ex, ey;
    };
    const Case cases[] = {
        {10, 4, 0, 10, 0},
        {3, -7, 0, 0, -7},
        {5, -5, 0, 5, 0}, // a tie keeps x
        {10, 4, Anchor::Flag::kRawOffset, 10, 4},
    };
    for (const Case& c : cases) {
        auto list = std::make_unique<AnchorList>();
        auto e = effect();
        add(*list, Anchor::kPoint20, object(), e, 0, 100, 100, c.flags);
        show(std::move(list));
        press(100, 100);
        ASSERT_EQ(control.dragMode(), 1);
        control.dragAnchors(c.x, c.y, AnchorControl::kShift);
        control.onButtonUp(100, 100);
        ASSERT_FALSE(e->seen.empty());
        // The release sends nothing after the last drag step, and letting go at the press position
        // does not take the offset back to 0.
        EXPECT_EQ(e->seen.back().event, AnchorEvent::kDrag);
        EXPECT_EQ(e->seen.back().x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(e->seen.back().y, c.ey) << c.x << "," << c.y;
    }
}

// The three selected handles are centred at x 40, 100 and 160, and the press takes the middle one.
// Its drag is passed on to the handles of the other selected objects.
TEST_F(AnchorControlTest, DraggingOneSelectedObjectMovesEverySelectedObjectInOneUndoStep)
{
    auto list = std::make_unique<AnchorList>();
    std::vector<std::shared_ptr<RecordingEffect>> owners;
    for (int i = 0; i < 3; ++i) {
        auto o = object();
        o->selected = true;
        owners.push_back(effect());
        add(*list, Anchor::kPoint36, o, owners.back(), Anchor::Code::kWholeObject, 40.0f + 60 * i, 100,
            Anchor::Flag::kObjectHandle);
    }
    // A handle of an unselected object stays put.
    auto other = effect();
    add(*list, Anchor::kPoint36, object(), other, Anchor::Code::kWholeObject, 100, 190, Anchor::Flag::kObjectHandle);
    show(std::move(list));
    press(100, 100);
    control.dragAnchors(4, 0, 0);
    control.dragAnchors(9, 2, 0);
    control.onButtonUp(109, 102);
    // Offsets count from the press, while dx and dy hold the difference from the step before: (4,
    // 0) and then (9, 2) give a last step of (5, 2).
    for (auto& e : owners) {
        ASSERT_GE(e->seen.size(), 2u);
        const auto& last = e->seen.back();
        EXPECT_EQ(last.event, AnchorEvent::kDrag);
        EXPECT_EQ(last.dx, 5);
        EXPECT_EQ(last.dy, 2);
    }
    EXPECT_EQ(owners[1]->seen.size(), 3u) << "the pressed handle also had the click";
    EXPECT_TRUE(other->seen.empty());
    // The undo step is opened once, takes a snapshot of each of the three selected objects and is
    // committed once, although the drag had two moves.
    EXPECT_EQ(host.count("open"), 1u);
    EXPECT_EQ(host.count("snapshot"), 3u);
    EXPECT_EQ(host.count("commit"), 1u);
    EXPECT_EQ(host.transactions, 2);
}

// The press lands on key point 2, but the events go to the handle of the same object and effect
// that carries kWholeObject. That handle stands at (20, 20), far from the mouse, so it is not
// found by position.
TEST_F(AnchorControlTest, CtrlOnAKeyPointDragsTheWholeObjectAndArrowsNudgeByOnePixel)
{
    auto list = std::make_unique<AnchorList>();
    auto o = object();
    auto e = effect();
    add(*list, Anchor::kPoint20, o, e, 2, 100, 100, Anchor::Flag::kSectionJump);
    add(*list, Anchor::kPoint36, o, e, Anchor::Code::kWholeObject, 20, 20, 0);
    show(std::move(list));
    press(100, 100, AnchorControl::kControl);
    ASSERT_EQ(control.dragMode(), 1);
    EXPECT_EQ(host.count("focus"), 0u) << "Ctrl presses do not change the focus";
    EXPECT_TRUE(control.onKeyDuringDrag(AnchorControl::kArrowRight, 0));
    EXPECT_TRUE(control.onKeyDuringDrag(AnchorControl::kArrowRight, 0));
    EXPECT_TRUE(control.onKeyDuringDrag(AnchorControl::kArrowUp, 0));
    EXPECT_FALSE(control.onKeyDuringDrag('A', 0));
    // The click and three nudges. The offset grows from (1, 0) to (2, 0) and (2, -1), since up is
    // negative, and the last dy is that step alone.
    ASSERT_EQ(e->seen.size(), 4u);
    for (const auto& s : e->seen)
        EXPECT_EQ(s.code, Anchor::Code::kWholeObject);
    EXPECT_EQ(e->seen[3].x, 2);
    EXPECT_EQ(e->seen[3].y, -1);
    EXPECT_EQ(e->seen[3].dy, -1);
    control.endDrag();
    EXPECT_FALSE(control.onKeyDuringDrag(AnchorControl::kArrowRight, 0));

    // Without an object handle a Ctrl press takes nothing.
    auto lone = std::make_unique<AnchorList>();
    auto e2 = effect();
    add(*lone, Anchor::kPoint20, object(), e2, 1, 100, 100, 0);
    show(std::move(lone));
    press(100, 100, AnchorControl::kControl);
    EXPECT_EQ(control.dragMode(), 0);
    EXPECT_TRUE(e2->seen.empty());
}

// The second handle keeps its object, effect and code from list to list, so it can be recognised
// although the item itself is a new one. The first handle gets a new effect each time and puts the
// second at index 1.
TEST_F(AnchorControlTest, TheHoverSurvivesANewListWhileItsHandleExists)
{
    auto o = object();
    auto e = effect();
    auto make = [&](bool withHandle) {
        auto list = std::make_unique<AnchorList>();
        add(*list, Anchor::kPoint20, o, effect(), 1, 20, 20, 0);
        if (withHandle)
            add(*list, Anchor::kPoint20, o, e, 3, 100, 100, 0);
        return list;
    };
    show(make(true));
    control.onMouseMove(101, 99);
    ASSERT_TRUE(control.hovered());
    show(make(true));
    ASSERT_TRUE(control.hovered());
    // The pointer has to lead into the new list, since the item hovered before went away with the
    // old one.
    EXPECT_EQ(control.hovered(), &control.anchorList().items[1]);
    show(make(false));
    EXPECT_FALSE(control.hovered());
    show(make(true));
    EXPECT_FALSE(control.hovered()) << "a dropped hover is not found again";
}

// Hiding affects what is drawn and not what can be pressed; kNeverHit is the flag for that. The
// centres are about 70 pixels apart, so each test point can reach one handle alone.
TEST_F(AnchorControlTest, AHiddenHandleIsHitANeverHitOneIsNot)
{
    auto list = std::make_unique<AnchorList>();
    add(*list, Anchor::kPoint20, object(), effect(), 1, 100, 100, Anchor::Flag::kHidden);
    add(*list, Anchor::kPoint20, object(), effect(), 2, 150, 150, Anchor::Flag::kNeverHit);
    show(std::move(list));
    ASSERT_TRUE(control.hitTest(100, 100));
    EXPECT_EQ(control.hitTest(100, 100)->sectionCode, 1);
    EXPECT_FALSE(control.hitTest(150, 150));
}

// Both objects are selected so that one press drags both, and the failing effect comes first in
// the list. Its exception must not leave the control: the drag ends, the undo step is committed
// and the text goes to the host's errors.
TEST_F(AnchorControlTest, AThrowingEffectEndsTheDragCommitsAndIsShownOnce)
{
    auto list = std::make_unique<AnchorList>();
    auto e = effect();
    e->onEvent = [](AnchorEvent& event) {
        // The press itself has to succeed, so the failure waits for a drag step to the right.
        if (event.event == AnchorEvent::kDrag && event.x > 0)
            throw std::runtime_error("drag failed");
    };
    auto second = effect();
    auto a = object(), b = object();
    a->selected = b->selected = true;
    add(*list, Anchor::kPoint36, a, e, Anchor::Code::kWholeObject, 100, 100, Anchor::Flag::kObjectHandle);
    add(*list, Anchor::kPoint36, b, second, Anchor::Code::kWholeObject, 160, 100, Anchor::Flag::kObjectHandle);
    show(std::move(list));
    press(100, 100);
    ASSERT_EQ(control.dragMode(), 1);
    control.dragAnchors(3, 0, 0);
    EXPECT_EQ(control.dragMode(), 0);
    EXPECT_EQ(host.count("commit"), 1u);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "drag failed");
    EXPECT_TRUE(second->seen.empty()) << "the records after the failing one get no step";
    // The drag is over: later moves and the release change nothing and show nothing.
    control.dragAnchors(6, 0, 0);
    control.onButtonUp(106, 100);
    EXPECT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.count("commit"), 1u);
    // The control goes on: the next press drags again.
    e->onEvent = nullptr;
    press(100, 100);
    control.dragAnchors(2, 0, 0);
    EXPECT_EQ(e->seen.back().x, 2);
}

// The clipping code and the box corner flag have texts of their own, with kResize choosing between
// size and zoom; the other handles give the layer and an effect name. Layers are counted from 0
// but shown from 1, so layer 2 reads Layer3.
TEST_F(AnchorControlTest, TheHoverTooltipNamesWhatTheHandleEdits)
{
    struct Case {
        int32_t code;
        uint32_t flags;
        uint8_t type;
        const char16_t* text;
    };
    const Case cases[] = {
        {Anchor::Code::kClippingView, 0, Effect::EffectBase::kOutput, u"クリッピングオブジェクトの視覚化"},
        {5, Anchor::Flag::kBoxCorner | Anchor::Flag::kResize, Effect::EffectBase::kOutput, u"サイズの変更"},
        {5, Anchor::Flag::kBoxCorner, Effect::EffectBase::kOutput, u"拡大率の変更"},
        {Anchor::Code::kWholeObject, 0, Effect::EffectBase::kFilter, u"Layer3 : test"},
        // An output's handle names the object's input effect.
        {Anchor::Code::kWholeObject, 0, Effect::EffectBase::kOutput, u"Layer3 : input"},
    };
    for (const Case& c : cases) {
        auto o = object();
        o->layer = 2;
        // Its name differs from the recording effect's own, so the text tells which of the two
        // effects was asked.
        struct Named : RecordingEffect {
            Named() : RecordingEffect(kInput) { name = u"input"; }
        };
        o->effects = {std::make_shared<Named>()};
        auto list = std::make_unique<AnchorList>();
        add(*list, Anchor::kPoint20, o, std::make_shared<RecordingEffect>(c.type), c.code, 100, 100, c.flags);
        show(std::move(list));
        control.onMouseMove(100, 100);
        EXPECT_EQ(control.hoverText(), c.text) << c.code;
    }
    // Handles added without projection show none.
    auto list = std::make_unique<AnchorList>();
    list->items.emplace_back(Anchor::kCamera, Anchor::Flag::kRawOffset, object(), effect(), 0);
    show(std::move(list));
    EXPECT_TRUE(control.hoverText().empty());
}

TEST_F(AnchorControlTest, MoveInScreenShiftsByCursorPixelsAtTheHandlesDepth)
{
    control.setPictureRect(0, 0, 200, 100, 200);
    // A perspective with w = 2: the same pixel move is twice the distance in object space.
    Anchor::Matrix4 m = identity();
    m[14] = 0.5f;
    m[15] = 2;
    const AnchorEvent event;
    // 50 of 200 pixels is a quarter of the frame, half a normalised unit: x / w moves by
    // 0.5, so x by 1; 25 of 100 pixels down moves y by -1.
    const Anchor::Vector4 p = control.moveInScreen(event, {0.25f, 0.5f, 0, 1}, m, 50, 25);
    // With w = 2 both moves of 0.5 double to 1: x goes from 0.25 to 1.25 and y from 0.5 to -0.5,
    // because down on the screen is negative here.
    EXPECT_NEAR(p[0], 1.25f, 1e-5f);
    EXPECT_NEAR(p[1], -0.5f, 1e-5f);
    EXPECT_NEAR(p[2], 0.0f, 1e-5f);
    EXPECT_NEAR(p[3], 1.0f, 1e-5f);
}

} // namespace
