/*
 * Runs the key-point, length and gap commands against the edit service and checks the positions
 * and undo steps they leave. Objects are placed first; a command then works on the object passed
 * to it or on the scene's focus object, and takes any length it asks for from dialogFrames. The
 * tests give key points as offsets from the object's start, whereas the commands take scene
 * frames.
 */
#include "EditTestSupport.h"

#include "edit/EditCommand.h"
#include "effect/Movements.h"

namespace {

using namespace EditTest;
using Edit::EditCommand;
using Edit::ObjectRef;
using Offsets = std::vector<int32_t>;

class SectionCommandTest : public EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        // The dialog is always confirmed, so dialogFrames must be set before a command that asks
        // for a length.
        service->hooks.frameLengthDialog = [this](const std::u16string&, int32_t& frames) {
            frames = dialogFrames;
            return true;
        };
    }
    Edit::Scene& scene() { return *service->getCurrentScene(); }
    ObjectRef place(int layer, int start, int end, Offsets sections = {})
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        auto object = scene().createObjectWithEffect(kImage, layer, start, end);
        for (int32_t s : sections)
            object->addSection(start + s, nullptr);
        return object;
    }
    void focus(const ObjectRef& object)
    {
        // The selection is emptied so that the focus object is all a command can act on.
        scene().selection.clear();
        scene().focusObject = object;
    }
    int32_t dialogFrames = 0;
};

TEST_F(SectionCommandTest, AddAndRemoveKeyPoints)
{
    struct Case {
        int frame;
        Offsets expected;
    };
    // The first and last frames cannot take a key point, so a request there moves one frame
    // inward: 0 becomes 1 and 99 becomes 98.
    for (const auto& c : {Case{50, {50}}, Case{0, {1}}, Case{99, {98}}}) {
        auto o = place(0, 0, 99);
        EditCommand::createSection(o, c.frame);
        EXPECT_EQ(o->sections, c.expected) << c.frame;
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        // Frees the layer, so the next case can place its object on the same frames.
        section.scene->unplaceObject(*o);
    }
    auto o = place(1, 0, 99, {50});
    focus(o);
    // Only an exact hit deletes; one frame beside the key point does nothing.
    EditCommand::deleteSection(51);
    EXPECT_EQ(o->sections, Offsets{50});
    EditCommand::deleteSection(50);
    EXPECT_TRUE(o->sections.empty());
    // Three creations and one deletion make four steps; the missed deletion at 51 adds none.
    EXPECT_EQ(service->getUndoService()->history()->steps.size(), 4u);
}

TEST_F(SectionCommandTest, SpacingAndLengths)
{
    auto even = place(0, 0, 99, {10, 20});
    EditCommand::changeSectionSpaceEvenly(even);
    EXPECT_EQ(even->sections, (Offsets{33, 66}));

    auto scaled = place(1, 0, 99, {30, 60});
    focus(scaled);
    dialogFrames = 50;
    // The distance to the last frame shrinks from 99 to 49 and results are rounded down: 30 * 49 /
    // 99 gives 14 and 60 * 49 / 99 gives 29.
    EditCommand::changeObjectLength();
    EXPECT_EQ(scaled->sections, (Offsets{14, 29}));
    EXPECT_EQ(scaled->end, 49);

    auto sectioned = place(2, 0, 99, {30});
    dialogFrames = 40;
    EditCommand::changeSectionLength(sectioned, 0);
    EXPECT_EQ(sectioned->sections, Offsets{40});
    EXPECT_EQ(sectioned->end, 109);
    auto blocked = place(3, 0, 99, {30});
    place(3, 100, 120);
    // Growing by 10 would run into the object at frame 100, so the command changes nothing at all
    // instead of growing part of the way.
    EditCommand::changeSectionLength(blocked, 0);
    EXPECT_EQ(blocked->sections, Offsets{30});
    EXPECT_EQ(blocked->end, 99);
    dialogFrames = 69;
    const auto steps = service->getUndoService()->history()->steps.size();
    // Section 1 already spans 69 frames, from 30 to 99, and section 5 does not exist, so neither
    // call may add an undo step.
    EditCommand::changeSectionLength(blocked, 1);
    EditCommand::changeSectionLength(blocked, 5);
    EXPECT_EQ(service->getUndoService()->history()->steps.size(), steps);
}

TEST_F(SectionCommandTest, GapsAndEmptyFrames)
{
    place(0, 0, 9);
    auto second = place(0, 20, 29);
    place(0, 40, 49);
    focus(second);
    // The gap between frames 9 and 20 closes by 10 frames, and the object further right moves by
    // the same amount, from 40 to 30.
    EditCommand::removeObjectLeftGap();
    auto& objects = scene().getLayerEntry(0).objects;
    EXPECT_EQ(objects[1]->start, 10);
    EXPECT_EQ(objects[2]->start, 30);

    auto moved = place(1, 50, 60);
    auto spanning = place(2, 40, 55);
    dialogFrames = 10;
    // Objects starting at or after frame 50 shift by 10; one that began earlier keeps its start
    // even though it spans that frame.
    EditCommand::insertNullFrame(50);
    EXPECT_EQ(moved->start, 60);
    EXPECT_EQ(moved->end, 70);
    EXPECT_EQ(spanning->start, 40);
}

TEST_F(SectionCommandTest, MovesBetweenKeyPoints)
{
    auto o = place(0, 10, 99, {20});
    // The longer object lets the cursor stand past the end of o, at frame 150.
    place(1, 0, 200);
    focus(o);
    service->setCurrentFrame(5);
    // The stops are the start 10, the key point 30 and the end 99. Past the outermost stop the
    // cursor stays put.
    EditCommand::moveToNextSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 10);
    service->setCurrentFrame(30);
    EditCommand::moveToNextSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 99);
    EditCommand::moveToNextSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 99);
    EditCommand::moveToPrevSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 30);
    EditCommand::moveToPrevSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 10);
    service->setCurrentFrame(150);
    EditCommand::moveToPrevSectionPoint();
    EXPECT_EQ(scene().cursorFrame, 99);
    EXPECT_TRUE(EditCommand::canDeleteSection() == false);
    service->setCurrentFrame(30);
    EXPECT_TRUE(EditCommand::canDeleteSection());
    EXPECT_FALSE(EditCommand::canCreateSection());
    // The object's own start is a key point too, but not one that can be deleted.
    service->setCurrentFrame(10);
    EXPECT_FALSE(EditCommand::canDeleteSection());
}

// A time-control movement spreads its stored values over the object by distance, so a new
// key point takes its value after the segment the frame lies in on that walk, which need
// not be the key-point section.
TEST_F(SectionCommandTest, TimeControlKeyPointFollowsTheWalk)
{
    static const Effect::LinearSpeed walk;
    auto o = place(0, 0, 99, {10});
    auto& x = static_cast<DrawOutput&>(*o->effects[1]).x;
    x.setMovement(walk);
    x.values = {0, 900, 1000}; // 0, 90, 100: most of the distance lies in the first segment
    // The walk covers 1000 in 99 frames, so frame 50 lies at 505, inside the first segment. The
    // value therefore goes in at index 1, although the frame is in the second key-point section;
    // placed by section, it would break the order as 0, 900, 505, 1000.
    EditCommand::createSection(o, 50);
    EXPECT_EQ(o->sections, (Offsets{10, 50}));
    EXPECT_EQ(x.values, (std::vector<int32_t>{0, 505, 900, 1000}));
}

} // namespace
