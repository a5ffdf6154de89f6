// The anchor control over the program's edit and undo services: a whole drag is one undo
// step that undo takes back.
#include "edit/EditTestSupport.h"

#include "anchor/EditAnchorHost.h"
#include "effect/filter/GradationFilter.h"
#include "edit/Object.h"
#include "edit/Scene.h"

namespace {

using namespace EditTest;

// The test registry's shift filter, moving its X by the drag's horizontal steps.
struct DraggedShift : ShiftFilter {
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
    Anchor::Matrix4 front{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    list->addPoint<Anchor::kPoint20>(object, filter, 0, {0, 0, 0}, front, 0);
    control.setPictureRect(0, 0, 200, 200, 200);
    control.setAnchorList(std::move(list));

    control.onMouseMove(100, 100);
    EXPECT_EQ(repaints, 1);
    control.onLeftButtonDown(100, 100, 0, false);
    for (int32_t x : {3, 7, 12})
        control.dragAnchors(x, 0, 0);
    control.onButtonUp(112, 100);
    EXPECT_EQ(control.dragMode(), 0);
    EXPECT_DOUBLE_EQ(filter->x.value(0), 12);
    ASSERT_EQ(history->steps.size(), stepsBefore + 1);

    undo->undo();
    EXPECT_DOUBLE_EQ(filter->x.value(0), 0);
}

TEST_F(EditAnchorHostTest, ClicksToggleTheClippingViewAndDoubleClicksGoToABoundary)
{
    service->clearProject();
    service->getCurrentScene()->lastFrame = 1000;
    auto object = std::make_shared<Edit::Object>();
    object->start = 100;
    object->end = 200;
    object->sections = {40};
    auto filter = std::make_shared<Effect::GradationFilter>();
    Anchor::AnchorEvent event;
    event.object = object;
    event.effect = filter;
    event.event = Anchor::AnchorEvent::kClick;
    event.sectionCode = Anchor::Code::kClippingView;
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
    const Case cases[] = {
        {1, Anchor::Flag::kSectionJump, 140}, {2, Anchor::Flag::kSectionJump, 200}, {0, Anchor::Flag::kSectionJump, 100},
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

} // namespace
