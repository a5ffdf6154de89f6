/*
 * Runs the timeline's editing commands against a real scene and checks the resulting frames,
 * groups, focus, clipboard and undo history. Commands take their targets from the focused or
 * selected objects, so tests set one of these through focus() or select() before calling them.
 * Results are read back per layer as start and end pairs. Undo is checked by comparing the saved
 * text of the project, with the number of steps showing that a command counts as one.
 */
#include "EditTestSupport.h"

#include "edit/EditCommand.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"

namespace {

using namespace EditTest;
using Edit::EditCommand;
using Edit::ObjectRef;

// A movie with sound: its audio can be split off, three tracks of it.
struct MovieInput : EffectBase {
    MovieInput() : EffectBase(u"動画ファイル", kInput, kVideoAudio) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<MovieInput>(); }
    // Any argument but 0 yields 3, the number of audio objects the separation test expects.
    int32_t getSeparateAudioInfo(int32_t which) const override { return which == 0 ? 1 : 3; }
    bool onRequest(const Effect::EffectRequest& request) override
    {
        // Keeps the argument of this one request, so the test can see which track each split-off
        // object was given.
        if (request.code == 6)
            track = int32_t(request.argument);
        return true;
    }
    // Starts at -1, so an input that was never told its track cannot pass for track 0.
    int32_t track = -1;
};
struct MovieOutput : EffectBase {
    MovieOutput() : EffectBase(u"映像再生", kOutput, kVideoAudio) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<MovieOutput>(); }
};

class CommandTest : public EditServiceTest {
protected:
    Edit::Scene& scene() { return *service->getCurrentScene(); }
    ObjectRef place(int layer, int start, int end)
    {
        // createObject chooses the end itself, so it is overwritten here at once. Otherwise a
        // first object covering 0 to 80 would push the next place() on that layer further right.
        // The new object also takes the focus, which tests must clear when they want no target.
        auto object = EditCommand::createObject(kImage, layer, start);
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        object->end = end;
        // The end was changed directly on the object, so its layer has to be told.
        scene().getLayerEntry(layer).markMoved(*object);
        return object;
    }
    // Focus is not part of undo (it is saved in files): these steps act on a selection.
    void select(const ObjectRef& object)
    {
        scene().focusObject.reset();
        scene().selection.clear();
        scene().selection.add(object, scene());
    }
    void focus(const ObjectRef& object)
    {
        scene().selection.clear();
        scene().focusObject = object;
    }
    std::vector<std::pair<int, int>> frames(int layer)
    {
        std::vector<std::pair<int, int>> out;
        for (auto& o : scene().getLayerEntry(layer).objects)
            out.emplace_back(o->start, o->end);
        return out;
    }
    using Frames = std::vector<std::pair<int, int>>;
};

TEST_F(CommandTest, CreatePlacesAfterTheObjectUnderTheFrameAndBeforeTheNext)
{
    place(0, 0, 19);
    place(0, 30, 40);
    auto created = EditCommand::createObject(kImage, 0, 5);
    // Frame 5 lies inside [0, 19], so the new object starts at 20, and the next one at 30 limits
    // its end to 29.
    EXPECT_EQ(created->start, 20);
    EXPECT_EQ(created->end, 29);
    EXPECT_EQ(scene().focusObject, created);
    auto fresh = EditCommand::createObject(kImage, 3, 0);
    // With nothing in the way, the default length applies: 0 to 80.
    EXPECT_EQ(fresh->end, 80);
    EXPECT_THROW(EditCommand::createObject(u"無い", 4, 0), std::exception);
    EXPECT_TRUE(scene().getLayerEntry(4).objects.empty());
}

// A creation that fails after the object was placed (its file refused half-way) leaves
// nothing: no object that Ctrl+Z could not take off, no step, and the section ended.
TEST_F(CommandTest, ACreationThatFailsPartWayLeavesNothing)
{
    place(0, 0, 19);
    const auto steps = undo->history()->steps.size();
    const auto focused = scene().focusObject;
    EXPECT_THROW(EditCommand::createObject(kImage, 0, 5,
                     [](const ObjectRef&, Edit::UpdateSection&) { throw std::runtime_error("file refused"); }),
        std::runtime_error);
    EXPECT_EQ(frames(0), (Frames{{0, 19}}));
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(scene().focusObject, focused);
    // The next command runs: the section let go of the project.
    EXPECT_EQ(EditCommand::createObject(kImage, 0, 5)->start, 20);
    // Takes off only the object just created. Had the failed attempt left a step or an object, the
    // frames would differ.
    undo->undo();
    EXPECT_EQ(frames(0), (Frames{{0, 19}}));
}

TEST_F(CommandTest, CommandsWithoutARangeDoNothing)
{
    place(0, 0, 9);
    // place() left the focus on its object, which would have been a target for the commands below.
    scene().focusObject.reset();
    const auto steps = undo->history()->steps.size();
    FilesTest::LogCatcher log;
    EditCommand::deleteObject();
    EditCommand::splitObject(5);
    EditCommand::cutObject(false);
    EditCommand::copyObject();
    EditCommand::duplicateObject();
    EXPECT_TRUE(log.of("INFO").empty());
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(frames(0), (Frames{{0, 9}}));
}

TEST_F(CommandTest, SplitKeepsKeyPointsOnTheirSideAndGroupsParts)
{
    auto a = place(0, 0, 99);
    a->addSection(30, nullptr);
    a->addSection(60, nullptr);
    focus(a);
    // Frame 0 and frame 100 lie at the start and past the end of [0, 99], so one side would be
    // empty and no split takes place.
    EditCommand::splitObject(0);
    EditCommand::splitObject(100);
    EXPECT_EQ(frames(0), (Frames{{0, 99}}));
    EditCommand::splitObject(61);
    auto& objects = scene().getLayerEntry(0).objects;
    ASSERT_EQ(objects.size(), 2u);
    // Splitting at 61 gives [0, 60] and [61, 99]. The key point at 60 now falls on the last frame
    // of the first part and is dropped, while 30 stays.
    EXPECT_EQ(objects[0]->sections, (std::vector<int32_t>{30}));
    EXPECT_EQ(objects[0]->end, 60);
    EXPECT_TRUE(objects[1]->sections.empty());
    EXPECT_EQ(scene().focusObject, objects[1]);

    auto b = place(1, 0, 99);
    auto c = place(2, 0, 99);
    auto group = std::make_shared<Edit::Group>();
    Edit::Group::joinGroup(*b, group);
    Edit::Group::joinGroup(*c, group);
    scene().selection.add(b, scene());
    scene().selection.add(c, scene());
    EditCommand::splitObject(31);
    auto l1 = scene().getLayerEntry(1).objects;
    auto l2 = scene().getLayerEntry(2).objects;
    ASSERT_EQ(l1.size(), 2u);
    // The left halves share one group and the right halves another, so the parts before the cut
    // can be moved apart from those after it. Neither keeps the group they had before.
    EXPECT_EQ(l1[0]->group, l2[0]->group);
    EXPECT_EQ(l1[1]->group, l2[1]->group);
    EXPECT_NE(l1[0]->group, l1[1]->group);
    EXPECT_NE(l1[0]->group, group);
}

TEST_F(CommandTest, CutWithCloseMovesOnlyThatLayer)
{
    place(0, 0, 9);
    auto middle = place(0, 10, 19);
    place(0, 20, 29);
    place(1, 20, 29);
    focus(middle);
    EditCommand::cutObject(true);
    // The third object moves left by the 10 frames of the one removed. Layer 1 has an object at
    // the same frames, which must stay.
    EXPECT_EQ(frames(0), (Frames{{0, 9}, {10, 19}}));
    EXPECT_EQ(frames(1), (Frames{{20, 29}}));
    EXPECT_EQ(service->objectClipboard.objects.size(), 1u);
}

TEST_F(CommandTest, CutRangeAndTrimAroundAFrameRange)
{
    // The timeline hears of the cleared range after the edit let the project go: a listener
    // that reads or edits would otherwise wait for the lock its own thread holds.
    struct Heard {
        int start, end;
        bool editing;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    // The listener also records whether an edit is still open at the moment of the event; false is
    // expected each time.
    Event::EventService::get()->addListener<Event::kFrameRangeChanged>(this,
        [&](int start, int end) { heard.push_back({start, end, service->isEditing()}); });
    auto a = place(0, 0, 29);
    focus(a);
    scene().rangeStart = 10;
    scene().rangeEnd = 19;
    scene().cursorFrame = 25;
    EditCommand::cutObject(true);
    EXPECT_EQ(frames(0), (Frames{{0, 9}, {10, 19}}));
    // The part after the cut takes the focus, as after a split.
    EXPECT_EQ(scene().focusObject, scene().getLayerEntry(0).objects[1]);
    // The cursor stood after the cut range, so it moves back by the 10 frames removed, from 25 to
    // 15.
    EXPECT_EQ(scene().cursorFrame, 15);
    ASSERT_EQ(service->objectClipboard.objects.size(), 1u);
    EXPECT_EQ(service->objectClipboard.objects[0]->start, 10);
    EXPECT_EQ(scene().rangeStart, -1);

    auto b = place(1, 0, 29);
    focus(b);
    // The range is set again because the cut cleared it.
    scene().rangeStart = 10;
    scene().rangeEnd = 19;
    EditCommand::trimObject();
    // Trimming is the reverse of cutting: the part inside the range stays, moved from 10 to the
    // object's old start at 0, and the two parts outside go to the clipboard.
    EXPECT_EQ(frames(1), (Frames{{0, 9}}));
    ASSERT_EQ(service->objectClipboard.objects.size(), 2u);
    EXPECT_EQ(service->objectClipboard.objects[0]->start, 0);
    EXPECT_EQ(service->objectClipboard.objects[1]->start, 20);
    EXPECT_EQ(heard, (std::vector<Heard>{{-1, -1, false}, {-1, -1, false}}));
    // The listener holds references to locals of this test, so it must be gone before they are.
    Event::EventService::get()->removeListeners(this);
}

TEST_F(CommandTest, RemovedObjectsLeaveTheSelection)
{
    // A split removes the selected [0, 99] and leaves [60, 99] alone; every command after it
    // acts on what is still in the scene.
    struct Case {
        const char* what;
        std::function<void()> run;
        Frames layer2, layer3;
    };
    auto range = [this] {
        scene().rangeStart = 70;
        scene().rangeEnd = 79;
    };
    // Each expectation starts from the kept object at [60, 99] on layer 2. A cut of 70 to 79
    // without closing leaves the gap open, while the trim keeps those 10 frames and moves them to
    // 60.
    const Case cases[] = {
        {"split", [] { EditCommand::splitObject(70); }, {{60, 69}, {70, 99}}, {}},
        {"cut range", [&] { range(); EditCommand::cutObject(false); }, {{60, 69}, {80, 99}}, {}},
        {"trim", [&] { range(); EditCommand::trimObject(); }, {{60, 69}}, {}},
        {"duplicate", [] { EditCommand::duplicateObject(); }, {{60, 99}}, {{60, 99}}},
        {"delete", [] { EditCommand::deleteObject(); }, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty project, so the range and objects of the case before
        // have no effect.
        service->clearProject();
        auto a = place(0, 0, 99);
        auto kept = place(2, 60, 99);
        scene().focusObject.reset();
        scene().selection.add(a, scene());
        scene().selection.add(kept, scene());
        EditCommand::splitObject(50);
        EXPECT_FALSE(a->selected);
        EXPECT_EQ(scene().selection.objects, std::vector<ObjectRef>{kept});
        // The highest selected layer is worked out again after the removal and matches the
        // remaining object.
        EXPECT_EQ(scene().selection.maxLayer, 2);
        EXPECT_NO_THROW(c.run());
        EXPECT_EQ(frames(2), c.layer2);
        EXPECT_EQ(frames(3), c.layer3);
        // An object taken out of the scene has layer -1, so none of those may still be selected
        // after the command.
        for (const auto& object : scene().selection.objects)
            EXPECT_NE(object->layer, -1);
    }
}

TEST_F(CommandTest, PasteMovesPastCollisionsAndDuplicateFindsAFreeLayer)
{
    auto a = place(0, 10, 40);
    place(1, 20, 25);
    focus(a);
    EditCommand::copyObject();
    EditCommand::pasteObject(1, 0);
    // The copy is 31 frames long. At frame 0 it would cover 0 to 30 and meet [20, 25], so it moves
    // to 26 and ends at 56.
    EXPECT_EQ(frames(1), (Frames{{20, 25}, {26, 56}}));
    focus(a);
    EditCommand::duplicateObject();
    // Layer 1 is occupied within frames 10 to 40, so the duplicate keeps its frames and goes one
    // layer further.
    EXPECT_EQ(frames(2), (Frames{{10, 40}}));
}

TEST_F(CommandTest, DuplicateTriesTheSetsOwnLayerSpanFirst)
{
    auto a = place(2, 0, 9);
    auto b = place(4, 20, 29);
    scene().focusObject.reset();
    scene().selection.clear();
    scene().selection.add(a, scene());
    scene().selection.add(b, scene());
    EditCommand::duplicateObject();
    scene().rebuild();
    // Two layers down the copies collide with nothing, so that is where they go.
    EXPECT_EQ(frames(4), (Frames{{0, 9}, {20, 29}}));
    EXPECT_EQ(frames(6), (Frames{{20, 29}}));
    // A shift of one layer would have been free as well, onto layers 3 and 5. The empty layer 3
    // shows that the set's span, 4 - 2 = 2, is tried first.
    EXPECT_TRUE(frames(3).empty());
}

TEST_F(CommandTest, EveryCommandIsOneStepThatUndoRestores)
{
    auto a = place(0, 0, 29);
    auto b = place(1, 0, 29);
    place(2, 5, 15);
    // Since undo does not restore the focus, it is cleared before the first text is taken, so that
    // it cannot make that text differ later.
    scene().focusObject.reset();
    const std::string before = saved();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The order matters: the split leaves two parts on layer 1, the cut takes the first of them,
    // and the paste needs what the cut put on the clipboard.
    const Step steps[] = {
        {"delete", [&] { select(a); EditCommand::deleteObject(); }},
        {"split", [&] { select(b); EditCommand::splitObject(10); }},
        {"cut close", [&] { select(scene().getLayerEntry(1).objects[0]); EditCommand::cutObject(true); }},
        {"paste", [&] { EditCommand::pasteObject(2, 0); }},
        {"set effect", [&] {
             auto target = scene().getLayerEntry(2).objects[0];
             EditCommand::setEffect(target, Undo::effectAccess().findEffect(kBlur), nullptr, false);
         }},
    };
    std::vector<std::string> texts{before};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto count = undo->history()->steps.size();
        step.run();
        EXPECT_EQ(undo->history()->steps.size(), count + 1);
        texts.push_back(saved());
        // Each step must change the saved text; otherwise the walk through undo and redo could not
        // tell two neighbouring states apart.
        EXPECT_NE(texts.back(), texts[texts.size() - 2]);
    }
    expectUndoRedoWalk(texts);
}

TEST_F(CommandTest, SeparateAudioPutsEachTrackOnTheNextFreeLayerBelowAsOneStep)
{
    registry()[u"動画ファイル"] = {std::make_shared<MovieInput>(), u"映像再生"};
    registry()[u"映像再生"] = {std::make_shared<MovieOutput>()};
    auto& access = Undo::effectAccess();
    auto movie = EditCommand::createObject(u"動画ファイル", 0, 0);
    // One filter for the picture and one for the sound: after the separation the blur must stay
    // with the movie and the echo must go to each audio object.
    Edit::EffectManager::setFilterEffect(*movie, access.findEffect(kBlur));
    Edit::EffectManager::setFilterEffect(*movie, access.findEffect(kEcho));
    place(1, 0, 9);
    place(3, 100, 110);
    focus(movie);
    const std::string before = saved();
    auto names = [](const ObjectRef& o) {
        std::vector<std::u16string> out;
        for (const auto& e : o->effects)
            out.emplace_back(e->name);
        return out;
    };
    ASSERT_TRUE(EditCommand::canSeparateAudioObject());
    FilesTest::LogCatcher log;
    EditCommand::separateAudioObject();
    scene().rebuild();
    // Layer 1 is taken at the movie's frames; layer 3 only later on, so it is free.
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto& objects = scene().getLayerEntry(2 + k).objects;
        // For k = 1 this is layer 3, which also holds the object at 100. The audio starts earlier
        // and therefore comes first.
        ASSERT_EQ(objects.size(), size_t(k == 1 ? 2 : 1));
        const auto& audio = objects.front();
        EXPECT_EQ(audio->start, movie->start);
        EXPECT_EQ(audio->end, movie->end);
        EXPECT_EQ(names(audio), (std::vector<std::u16string>{u"動画ファイル", kPlay, kEcho}));
        EXPECT_EQ(static_cast<MovieInput&>(*audio->effects.front()).track, k);
    }
    EXPECT_EQ(names(movie), (std::vector<std::u16string>{u"動画ファイル", kDraw, kBlur}));
    ASSERT_EQ(log.of("INFO").size(), 1u);
    EXPECT_EQ(log.of("INFO")[0].text, "separate audio layer=0");
    // A single undo must take away all three audio objects and give the movie its old effects
    // back.
    undo->undo();
    EXPECT_EQ(saved(), before);
}

} // namespace
