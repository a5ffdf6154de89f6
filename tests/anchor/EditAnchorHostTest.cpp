// The anchor control over the program's edit and undo services: a whole drag is one undo
// step that undo takes back.
#include "edit/EditTestSupport.h"

#include "anchor/EditAnchorHost.h"
#include "effect/filter/GradationFilter.h"
#include "effect/object/VideoOutput.h"
#include "render/RenderSection.h"
#include "edit/Object.h"
#include "edit/Scene.h"

namespace {

using namespace EditTest;

// The test registry's shift filter, moving its X by the drag's horizontal steps.
struct DraggedShift : ShiftFilter {
    // Only drag events change X; every event is answered with true.
    bool anchorEvent(Anchor::AnchorEvent& event) override
    {
        if (event.event == Anchor::AnchorEvent::kDrag)
            x.addValue(0, event.dx);
        return true;
    }
};

class EditAnchorHostTest : public EditServiceTest {};

TEST_F(EditAnchorHostTest, AWholeDragIsOneUndoStep)
{
    service->clearProject();
    ASSERT_TRUE(service->getCurrentScene());
    Undo::UndoHistory* history = undo->history();
    ASSERT_TRUE(history);
    // The step count is taken after the project is cleared, so the check below sees only what the
    // drag adds.
    const size_t stepsBefore = history->steps.size();

    auto object = std::make_shared<Edit::Object>();
    object->end = 10;
    object->layer = 0;
    auto filter = std::make_shared<DraggedShift>();
    object->effects = {filter};
    int repaints = 0;
    int owner = 0;
    Anchor::EditAnchorHost host(&owner, [&] { ++repaints; });
    Anchor::AnchorControl control(host);
    auto list = std::make_unique<Anchor::AnchorList>();
    // The matrix drops z and gives every point depth 0.5, in front of the camera. The point at the
    // origin therefore lands in the middle of the 200 x 200 picture, at (100, 100), where the
    // mouse goes down.
    Anchor::Matrix4 front{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    list->addPoint<Anchor::kPoint20>(object, filter, 0, {0, 0, 0}, front, 0);
    control.setPictureRect(0, 0, 200, 200, 200);
    control.setAnchorList(std::move(list));

    // Moving onto the handle before the press asks for one repaint.
    control.onMouseMove(100, 100);
    EXPECT_EQ(repaints, 1);
    control.onLeftButtonDown(100, 100, 0, false);
    // The offsets count from the press at x 100. The filter adds up each event's dx and must end
    // at 12, the last offset, not at 3 + 7 + 12 = 22.
    for (int32_t x : {3, 7, 12})
        control.dragAnchors(x, 0, 0);
    control.onButtonUp(112, 100);
    EXPECT_EQ(control.dragMode(), 0);
    EXPECT_DOUBLE_EQ(filter->x.value(0), 12);
    // Three drag steps add a single history step, and it is there once the button is up.
    ASSERT_EQ(history->steps.size(), stepsBefore + 1);

    undo->undo();
    // X is read through the pointer held since before the drag, so undo has to restore the value
    // in this very filter.
    EXPECT_DOUBLE_EQ(filter->x.value(0), 0);
}

TEST_F(EditAnchorHostTest, ClicksToggleTheClippingViewAndDoubleClicksGoToABoundary)
{
    service->clearProject();
    service->getCurrentScene()->lastFrame = 1000;
    auto object = std::make_shared<Edit::Object>();
    object->start = 100;
    object->end = 200;
    // Section boundaries are stored relative to the object's start: 40 means frame 140.
    object->sections = {40};
    auto filter = std::make_shared<Effect::GradationFilter>();
    Anchor::AnchorEvent event;
    event.object = object;
    event.effect = filter;
    event.event = Anchor::AnchorEvent::kClick;
    event.sectionCode = Anchor::Code::kClippingView;
    // A missing setting reads as 1, shown, which is why the first click must give 0 and the second
    // 1.
    const auto shown = [&] {
        return document->getSection("Render.video").findValue("VisibleClippingObject").toInt(1);
    };
    for (int expected : {0, 1}) {
        EXPECT_TRUE(filter->anchorEvent(event));
        EXPECT_EQ(shown(), expected);
    }

    struct Case {
        int32_t code;
        uint32_t flags;
        int32_t frame; // the cursor afterwards
    };
    // The code numbers the boundaries from the start: 0 is frame 100, 1 is 100 + 40 = 140 and 2 is
    // the end, 200. The order matters: the third case leaves the cursor at 100, so the last one,
    // whose code would lead to 140, shows that without the flag nothing moves.
    const Case cases[] = {
        {1, Anchor::Flag::kSectionJump, 140},
        {2, Anchor::Flag::kSectionJump, 200},
        {0, Anchor::Flag::kSectionJump, 100},
        {1, 0, 100}, // a handle that is no section handle leaves the frame
    };
    event.event = Anchor::AnchorEvent::kDoubleClick;
    for (const Case& c : cases) {
        event.sectionCode = c.code;
        event.flags = c.flags;
        EXPECT_TRUE(filter->anchorEvent(event));
        EXPECT_EQ(service->getCurrentScene()->cursorFrame, c.frame) << c.code;
    }
}

TEST_F(EditAnchorHostTest, AnObjectDragSnapsToAnotherObjectsCornerWithinEightPixels)
{
    service->clearProject();
    Edit::Scene& scene = *service->getCurrentScene();
    scene.width = 640;
    scene.height = 360;
    // Object a at x 100 is dragged; object b at x 200 offers its corners at x 180 and 220.
    const auto make = [&](double x) {
        auto object = std::make_shared<Edit::Object>();
        object->end = 10;
        object->layer = 0;
        auto output = std::make_shared<Effect::VideoOutput>();
        object->effects = {std::make_shared<ImageInput>(), output};
        dynamic_cast<Effect::EffectItemNumber&>(*output->items[0]).setValue(0, x);
        return object;
    };
    // Both objects are made anew for each setting, because the drag changes a's X.
    for (int snap : {1, 0}) {
        service->anchorObjectMoveSnap = snap;
        const auto a = make(100), b = make(200);
        scene.focusObject = a;
        auto list = std::make_unique<Anchor::AnchorList>();
        // Both objects put their handles into one list, so that a's drag can find b's snap points
        // there. Frame 5 lies inside both objects.
        for (const auto& object : {a, b}) {
            Render::RenderSection section(&scene, 5);
            section.setObject(object);
            section.anchorList = list.get();
            object->effects[1]->addPreviewAnchors(section, 40, 40);
        }
        // The pointer goes into the list's items, so nothing may be added to the list while it is
        // in use.
        const Anchor::AnchorItem* handle = nullptr;
        for (const auto& item : list->items)
            if (item.object == a && item.kind == Anchor::kPolygon && item.sectionCode == Anchor::Code::kWholeObject)
                handle = &item;
        ASSERT_TRUE(handle);
        Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(nullptr, *handle, Anchor::AnchorEvent::kDrag);
        int owner = 0;
        Anchor::EditAnchorHost host(&owner, {});
        Anchor::AnchorControl control(host);
        control.setPictureRect(0, 0, 640, 360, 640);
        control.setAnchorList(std::move(list));
        // The event was made with a null control; it gets the real one once that holds the list
        // and the picture's size.
        event.control = &control;
        // At one pixel per scene unit the drag takes a's centre from 100 to 177. That is 3 pixels
        // short of b's corner at 180, within the limit of 8, so X becomes 180 with snapping on and
        // stays 177 with it off.
        event.x = 77;
        EXPECT_TRUE(a->effects[1]->anchorEvent(event));
        EXPECT_NEAR(dynamic_cast<Effect::EffectItemNumber&>(*a->effects[1]->items[0]).value(0), snap ? 180 : 177, 0.011)
            << "snap " << snap;
    }
}

} // namespace
