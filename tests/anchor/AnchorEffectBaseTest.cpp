// The handles a point filter shows in a preview render, collected into a list as the
// render engine would hand it, and what a drag of its handle edits.
#include <gtest/gtest.h>

#include "AnchorTestSupport.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementBase.h"
#include "effect/filter/GradationFilter.h"
#include "effect/object/VideoOutput.h"
#include "render/RenderSection.h"

namespace {

using namespace AnchorTest;

// Places of the centre's X and Y in the filter's item list; they have to follow the order in which
// GradationFilter holds its items.
constexpr size_t kCentreX = 1, kCentreY = 2;

// Stands in for a preview render: the constructor sets up scene, object and filter, collect runs
// the filter's handle code at a frame, and the handles gather in list. Nothing clears that list,
// so a fixture suits one collect.
struct PreviewFixture {
    std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(1, 0);
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    std::shared_ptr<Effect::GradationFilter> filter = std::make_shared<Effect::GradationFilter>();
    Anchor::AnchorList list;

    // An object of three sections (frames 0-90, middle points 30 and 60) with the filter's
    // centre moving as given.
    PreviewFixture(const char16_t* movement, std::vector<double> xs, std::vector<double> ys, uint32_t flags, bool focus)
    {
        scene->width = 640;
        scene->height = 360;
        object->start = 0;
        object->end = 90;
        object->sections = {30, 60};
        object->layer = 0;
        object->effects.push_back(filter);
        if (focus)
            scene->focusObject = object;
        const std::vector<double>* values[] = {&xs, &ys};
        for (size_t i = 0; i < 2; ++i) {
            Effect::EffectItemNumber& item = number(i ? kCentreY : kCentreX);
            item.setMovement(Effect::MovementBase::find(movement));
            // The length comes first because setValue then writes by index. Four values belong to
            // frames 0, 30, 60 and 90, two to a movement with just a start and an end.
            item.values.assign(values[i]->size(), 0);
            for (size_t k = 0; k < values[i]->size(); ++k)
                item.setValue(int32_t(k), (*values[i])[k]);
            item.flags = flags;
        }
    }
    Effect::EffectItemNumber& number(size_t i) { return dynamic_cast<Effect::EffectItemNumber&>(*filter->items[i]); }

    void collect(int32_t frame)
    {
        Render::RenderSection section(scene.get(), frame);
        section.setObject(object);
        section.anchorList = &list;
        filter->addPreviewAnchors(section, 0, 0);
        EXPECT_EQ(section.frame, frame) << "the section goes back to its frame";
    }
    // The pointers lead into list and keep its order; the path test relies on that order to find
    // the current handle first and the boundaries after it. They hold until the list changes.
    std::vector<const Anchor::AnchorItem*> ofKind(uint32_t kind) const
    {
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& item : list.items)
            if (item.kind == kind)
                found.push_back(&item);
        return found;
    }
};

// Boundary codes 0, 1, 2 and 3 are the section edges at frames 0, 30, 60 and 90. Teleport has no
// handle for its last value, and the random movement has handles for its two values but no path.
TEST(AnchorEffectBaseTest, AMovingCentreShowsItsHandlesBoundariesAndPath)
{
    struct Case {
        const char* what;
        const char16_t* movement;
        std::vector<double> xs, ys;
        uint32_t flags;
        bool focus;
        std::vector<int32_t> boundaries; // codes of the boundary handles
        size_t pathPoints;               // 0: no path
    };
    const std::vector<Case> cases = {
        // 3 x 32 steps: 97 samples, plus the two inner boundaries.
        {"linear", u"直線移動", {-300, -100, 100, 300}, {0, 50, -50, 0}, 0, true, {0, 1, 2, 3}, 99},
        {"middle points ignored", u"直線移動", {-300, 300}, {0, 0}, Effect::EffectItemNumber::kWholeObject, true,
            {0, 3}, 67},
        {"not focused", u"直線移動", {-300, -100, 100, 300}, {0, 50, -50, 0}, 0, false, {}, 0},
        {"teleport", u"瞬間移動", {-300, -100, 100, 300}, {0, 50, -50, 0}, 0, true, {0, 1, 2}, 99},
        {"random", u"ランダム移動", {-20, 20}, {-10, 10}, 0, true, {0, 3}, 0},
    };
    for (const Case& c : cases) {
        PreviewFixture s(c.movement, c.xs, c.ys, c.flags, c.focus);
        s.collect(45);
        if (!c.focus) {
            // A filter's handles, hidden while its object is not focused, would still take
            // presses meant for other objects' handles: there are none.
            EXPECT_TRUE(s.list.items.empty()) << c.what;
            continue;
        }
        const auto points = s.ofKind(Anchor::kPoint20);
        ASSERT_EQ(points.size(), 1 + c.boundaries.size()) << c.what;
        const Anchor::AnchorItem& current = *points[0];
        EXPECT_EQ(current.sectionCode, Anchor::Code::kWholeObject) << c.what;
        EXPECT_EQ(current.flags, Anchor::Flag::kHiddenUnlessSelected | Anchor::Flag::kProjected) << c.what;
        EXPECT_EQ(current.effect, s.filter);
        for (size_t i = 0; i < c.boundaries.size(); ++i) {
            const Anchor::AnchorItem& b = *points[i + 1];
            EXPECT_EQ(b.sectionCode, c.boundaries[i]) << c.what;
            EXPECT_EQ(b.flags, Anchor::Flag::kSectionJump | Anchor::Flag::kProjected) << c.what;
            // At the stored values themselves.
            const size_t entry = c.boundaries[i] == 3 ? c.xs.size() - 1 : size_t(c.boundaries[i]);
            EXPECT_NEAR(b.position[0], c.xs[entry], 1e-3) << c.what << " boundary " << c.boundaries[i];
            EXPECT_NEAR(b.position[1], c.ys[entry], 1e-3) << c.what << " boundary " << c.boundaries[i];
        }
        const auto paths = s.ofKind(Anchor::kPathLine);
        ASSERT_EQ(paths.size(), c.pathPoints ? 1u : 0u) << c.what;
        if (c.pathPoints) {
            EXPECT_EQ(paths[0]->points.size(), c.pathPoints) << c.what;
        }
        // A straight path ends at the first and last values: x -300 in a 640-pixel frame is
        // -0.9375 normalised.
        if (c.pathPoints && std::u16string_view(c.movement) == u"直線移動" && c.xs.front() == -300) {
            EXPECT_NEAR(paths[0]->points.front().x, -300.0f / 320, 1e-5f) << c.what;
            EXPECT_NEAR(paths[0]->points.back().x, 300.0f / 320, 1e-5f) << c.what;
        }
    }
}

// x is the whole offset since the press and dx the step, so the two moves have dx 30 and 34. The
// values shift by 64 in all, -300 becoming -236, and not by 30 + 64 = 94. The picture is as large
// as the scene, so a pixel is one unit.
TEST(AnchorEffectBaseTest, DraggingTheCurrentHandleRightMovesEveryEditableXValue)
{
    PreviewFixture s(u"直線移動", {-300, -100, 100, 300}, {0, 50, -50, 0}, 0, true);
    s.collect(45);
    ASSERT_FALSE(s.list.items.empty());
    FakeHost host;
    Anchor::AnchorControl control(host);
    control.setPictureRect(0, 0, 640, 360, 640);
    Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(&control, s.list.items[0], Anchor::AnchorEvent::kDrag);
    event.object = s.object;
    for (int32_t x : {30, 64}) {
        event.dx = x - event.x;
        event.x = x;
        EXPECT_TRUE(s.filter->anchorEvent(event));
    }
    const double xs[] = {-236, -36, 164, 364};
    const double ys[] = {0, 50, -50, 0};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(s.number(kCentreX).value(k), xs[k], 0.11) << k;
        // With no vertical offset the Y values must stay exactly as they were.
        EXPECT_EQ(s.number(kCentreY).value(k), ys[k]) << k;
    }
    // Events the bases do not take answer false.
    event.event = Anchor::AnchorEvent::kRightDrag;
    EXPECT_FALSE(s.filter->anchorEvent(event));
}

// Both passes use the same output. The unfocused one looks at the handles and changes no value, so
// the focused one starts from x 100 as well. The object has no middle points, so value 0 is the
// one that counts.
TEST(AnchorEffectBaseTest, AnOutputShowsItsObjectAsARectangleWithSizeCornersAndDragsItsPosition)
{
    auto scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 640;
    scene->height = 360;
    auto object = std::make_shared<Edit::Object>();
    object->end = 90;
    object->layer = 0;
    auto output = std::make_shared<Effect::VideoOutput>();
    object->effects = {std::make_shared<RecordingEffect>(Effect::EffectBase::kInput), output};
    auto& x = dynamic_cast<Effect::EffectItemNumber&>(*output->items[0]);
    x.setValue(0, 100);

    for (bool focus : {false, true}) {
        scene->focusObject = focus ? object : nullptr;
        Anchor::AnchorList list;
        Render::RenderSection section(scene.get(), 45);
        section.setObject(object);
        section.anchorList = &list;
        output->addPreviewAnchors(section, 40, 40);
        ASSERT_FALSE(list.items.empty());
        // The drawn picture, 40 x 40 around x 100 of a 640-pixel frame.
        const Anchor::AnchorItem& handle = list.items[0];
        EXPECT_EQ(handle.kind, Anchor::kPolygon);
        EXPECT_EQ(handle.sectionCode, Anchor::Code::kWholeObject);
        // Unlike a filter, an output without the focus still has its handle, hidden until the
        // object is selected, so the expected flag depends on the focus.
        const uint32_t hidden = focus ? 0 : Anchor::Flag::kHiddenUnlessSelected;
        EXPECT_EQ(handle.flags, 0x6010000u | Anchor::Flag::kProjected | hidden);
        // Each starts at the opposite end of the normalised range -1 to 1, so that the points can
        // pull it in. At x 100 a width of 40 reaches from 80 to 120, over the 320 pixels of half a
        // frame.
        float left = 1, right = -1;
        for (const auto& p : handle.points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        EXPECT_NEAR(left, 80.0f / 320, 1e-5f);
        EXPECT_NEAR(right, 120.0f / 320, 1e-5f);
        size_t corners = 0;
        for (const auto& item : list.items)
            corners += item.kind == Anchor::kBoxCorner && (item.flags & Anchor::Flag::kBoxCorner);
        EXPECT_EQ(corners, focus ? 4u : 0u) << "the size corners belong to the focus object";
        if (!focus)
            continue;

        FakeHost host;
        Anchor::AnchorControl control(host);
        control.setPictureRect(0, 0, 640, 360, 640);
        Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(&control, handle, Anchor::AnchorEvent::kDrag);
        event.x = 32;
        event.y = -16;
        EXPECT_TRUE(output->anchorEvent(event));
        // 100 + 32, and y goes from 0 to -16: the offset's sign is taken over as it is, so up is
        // negative for the stored value too.
        EXPECT_NEAR(x.value(0), 132, 0.011);
        EXPECT_NEAR(dynamic_cast<Effect::EffectItemNumber&>(*output->items[1]).value(0), -16, 0.011);

        // The lower-right size corner dragged 20 pixels right and down: the box grows from 40
        // to 60 about its upper-left corner (80, -20) at the drag's start, to zoom 150 %.
        x.setValue(0, 100);
        // Both values go back to what they were when the list was collected, since the corner
        // handle still describes that box.
        dynamic_cast<Effect::EffectItemNumber&>(*output->items[1]).setValue(0, 0);
        const Anchor::AnchorItem* corner = nullptr;
        // Both bits of 0x140 have to be set; a test for non-zero would also take a corner with one
        // of them.
        for (const auto& item : list.items)
            if (item.kind == Anchor::kBoxCorner && (item.flags & 0x140) == 0x140)
                corner = &item;
        ASSERT_TRUE(corner);
        Anchor::AnchorEvent size = Anchor::AnchorEvent::fromItem(&control, *corner, Anchor::AnchorEvent::kDrag);
        size.x = size.y = 20;
        EXPECT_TRUE(output->anchorEvent(size));
        // 60 / 40 is 150 %. As the corner at (80, -20) stays, the box now reaches to (140, 40),
        // and its centre, which is the stored position, moves from (100, 0) to (110, 10).
        EXPECT_NEAR(output->zoomItem->value(0), 150, 0.011);
        EXPECT_NEAR(x.value(0), 110, 0.011);
        EXPECT_NEAR(dynamic_cast<Effect::EffectItemNumber&>(*output->items[1]).value(0), 10, 0.011);
    }
}

} // namespace
