/*
 * Builds small scenes in memory and checks the numbers the edit model derives from them: ids and
 * display orders, layer indexes, key points, split values, selections and effect chains. Most
 * tests use a bare Scene without the service, create objects on it and call rebuild before they
 * read layer entries, since object lists, layer ranges and lastFrame are read in their rebuilt
 * state. Later tests go through the edit service, where objects are created inside an
 * UpdateSection and a paste can be undone.
 */
#include "EditTestSupport.h"

#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "effect/MovementBase.h"

namespace {

using namespace EditTest;
using Edit::ObjectRef;
using Edit::Scene;

class SceneTest : public ModelTest {
protected:
    // An image object starts with two effects, the input at index 0 and the draw output at index
    // 1, so the first filter added to it sits at index 2. Both start and end are frames of the
    // object: 0 to 9 is ten frames long.
    ObjectRef add(Scene& scene, int layer, int start, int end)
    {
        return scene.createObjectWithEffect(kImage, layer, start, end);
    }
    Edit::Project project;
};

TEST_F(SceneTest, NewProjectAndSceneIdsAndOrders)
{
    auto root = project.getOrCreateScene(0);
    EXPECT_EQ(root->name, u"Root");
    EXPECT_EQ(root->layers.size(), 1u);
    EXPECT_EQ(root->lastLayer, 0);
    EXPECT_EQ(root->lastFrame, 0);
    EXPECT_EQ(root->displayOrder, 0);
    EXPECT_EQ(project.getFreeSceneId(), 1);
    // A new scene's order is the largest existing order plus one, whatever its id: scene 3 holds
    // 5, so scene 1 gets 6. Free ids are counted separately from the bottom, which gives 2 next.
    project.getOrCreateScene(3)->displayOrder = 5;
    EXPECT_EQ(project.getOrCreateScene(1)->displayOrder, 6);
    EXPECT_EQ(project.getFreeSceneId(), 2);
    EXPECT_EQ(project.getScene(3)->name, u"Scene3");
    // Orders read from a file may be negative or at the top of the range.
    for (const auto& [largest, next] : {std::pair{-5, -4}, std::pair{INT32_MAX, INT32_MAX}}) {
        Edit::Project other;
        // The search for the largest order must not start from zero, or -5 would be followed by 1
        // instead of -4. At INT32_MAX adding one would overflow, so the new scene repeats the
        // value.
        other.getOrCreateScene(0)->displayOrder = largest;
        EXPECT_EQ(other.getOrCreateScene(1)->displayOrder, next) << largest;
    }

    project.displayScene = 1;
    // The root scene and the displayed scene cannot be deleted, so these two calls leave all three
    // scenes in place. Scene 3 is neither and goes.
    project.deleteScene(0);
    project.deleteScene(1);
    EXPECT_EQ(project.scenes.size(), 3u);
    project.deleteScene(3);
    EXPECT_EQ(project.scenes.size(), 2u);
    const auto list = project.getScenes();
    EXPECT_EQ(list.front()->id, 0);
    EXPECT_EQ(list.back()->id, 1);
}

TEST_F(SceneTest, LookupsFindByFrameAndNearestEdge)
{
    Scene scene(0, 0);
    // Added in reverse order on purpose: rebuild has to sort the layer by start frame.
    add(scene, 0, 14, 30);
    add(scene, 0, 0, 12);
    scene.rebuild();
    auto& entry = scene.getLayerEntry(0);
    EXPECT_EQ(entry.objects.front()->start, 0);
    // The end frame belongs to the object, so 12 still finds it, while 13 is the one-frame gap
    // before the object that starts at 14.
    EXPECT_EQ(entry.findObjectAtFrame(12)->start, 0);
    EXPECT_FALSE(entry.findObjectAtFrame(13));
    EXPECT_EQ(entry.findNearestObject(10, 20)->start, 14);
    EXPECT_EQ(scene.lastFrame, 30);
    // Out-of-range layers read the shared empty entry.
    EXPECT_TRUE(scene.getLayerEntry(-1).objects.empty());
    // Index -1 tells the shared entry apart from a real layer.
    EXPECT_EQ(scene.getLayerEntry(50).layer->index, -1);
}

TEST_F(SceneTest, MoveLayerRenumbersLayersAndObjects)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    auto b = add(scene, 1, 0, 9);
    auto c = add(scene, 2, 0, 9);
    scene.rebuild();
    // Moving a layer onto itself or past the existing layers is refused.
    EXPECT_FALSE(scene.moveLayer(1, 1));
    EXPECT_FALSE(scene.moveLayer(0, 7));
    // Layer 2 goes to the top and the layers it passes each shift down by one: c goes from 2 to 0,
    // a from 0 to 1, b from 1 to 2. The objects and the layers' own indexes must change together.
    ASSERT_TRUE(scene.moveLayer(2, 0));
    EXPECT_EQ(c->layer, 0);
    EXPECT_EQ(a->layer, 1);
    EXPECT_EQ(b->layer, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scene.getLayerEntry(i).layer->index, i);
}

TEST_F(SceneTest, DeleteAndInsertLayerShiftUsedLayersOnly)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    auto b = add(scene, 2, 0, 9);
    scene.rebuild();
    scene.getLayerEntry(0).layer->name = u"gone";
    scene.deleteLayer(0);
    scene.rebuild();
    // An object on a deleted layer gets layer -1, which marks it as removed for anyone who still
    // holds a reference. The object below closes up from 2 to 1, and the name goes with the
    // deleted layer.
    EXPECT_EQ(a->layer, -1);
    EXPECT_EQ(b->layer, 1);
    EXPECT_TRUE(scene.getLayerEntry(0).layer->isDefault());
    // Past the used layers nothing holding objects moves.
    scene.getLayerEntry(1).layer->name = u"kept";
    scene.deleteLayer(5);
    EXPECT_EQ(b->layer, 1);
    // Passing nullptr has insertLayer supply the layer itself. What was on layer 1 shifts to 2,
    // and its name travels with it.
    auto inserted = scene.insertLayer(0, nullptr);
    scene.rebuild();
    EXPECT_EQ(inserted->index, 0);
    EXPECT_EQ(b->layer, 2);
    EXPECT_EQ(scene.getLayerEntry(2).layer->name, u"kept");
}

TEST_F(SceneTest, LayerRangeOfZeroReachesEveryLayerBelow)
{
    Scene scene(0, 0);
    auto control = scene.createObjectWithEffect(kGroup, 0, 10, 20);
    EXPECT_TRUE(control->hasLayerRange);
    auto limited = scene.createObjectWithEffect(kGroup, 1, 0, 5);
    static_cast<GroupControl&>(*limited->effects[0]).range.value = 1;
    // The range value was written straight into the item, so the entry is flagged by hand to make
    // rebuild work out its ranges again.
    scene.getLayerEntry(1).rangesDirty = true;
    scene.rebuild();
    // A range of 0 means no limit and is stored as a very large span, so lookups need no special
    // case for it.
    EXPECT_EQ(scene.getLayerEntry(0).ranges.front().span, 1000000);
    std::vector<std::tuple<int, int, bool>> seen;
    // Seen from layer 2, the unlimited control on layer 0 reaches further down, so endsHere is
    // false. The control on layer 1 has a range of 1, which makes layer 2 its last, so endsHere is
    // true.
    scene.forEachLayerRange(2, 0, 100, [&](int s, int e, bool endsHere) { seen.emplace_back(s, e, endsHere); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(10, 20, false));
    EXPECT_EQ(seen[1], std::make_tuple(0, 5, true));
}

TEST_F(SceneTest, ZoomAcceptsOnlyZoomSteps)
{
    Scene scene(0, 0);
    scene.displayZoom = 12345;
    // What is stored can differ from what was assigned, so code that sets a zoom has to read it
    // back.
    EXPECT_EQ(int(scene.displayZoom), 10000);
}

TEST_F(SceneTest, BadNumbersAreRefusedBeforeTheyTouchTheModel)
{
    Scene scene(0, 0);
    EXPECT_THROW(scene.createObject(-1, 0, 10), std::exception);
    EXPECT_THROW(scene.createObject(0, 10, 5), std::exception);
    // The check has to come before the layer list grows to fit the index; the layer count of 1 at
    // the end shows that nothing was added on the way.
    EXPECT_THROW(scene.createObject(100000000, 0, 5), std::exception);
    EXPECT_THROW(scene.createObjectWithEffect(u"無い効果", 0, 0, 5), std::exception);
    scene.rebuild();
    EXPECT_TRUE(scene.getLayerEntry(0).objects.empty());
    EXPECT_EQ(scene.layers.size(), 1u);
}

TEST_F(SceneTest, SelectionSkipsLockedLayersAndTracksReselection)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    auto b = add(scene, 0, 20, 29);
    auto locked = add(scene, 1, 0, 9);
    scene.rebuild();
    scene.getLayerEntry(1).layer->lock = true;
    auto group = std::make_shared<Edit::Group>();
    Edit::Group::joinGroup(*a, group);
    Edit::Group::joinGroup(*locked, group);
    // Selecting one member brings in its whole group, except for members on locked layers.
    EXPECT_TRUE(scene.selection.addWithGroup(a, scene));
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(locked->selected);
    // Adding an object that is already selected does not store it twice; it is only noted in
    // reselected. Adding a different object resets that to null.
    scene.selection.add(a, scene);
    EXPECT_EQ(scene.selection.reselected, a.get());
    scene.selection.add(b, scene);
    EXPECT_EQ(scene.selection.reselected, nullptr);
    EXPECT_EQ(scene.selection.objects.size(), 2u);
    // Each object carries its own selected flag, so clearing has to reset the flags as well as
    // empty the list.
    scene.selection.clear();
    EXPECT_FALSE(a->selected);
}

TEST_F(SceneTest, SameEffectsAtTheSamePlaceInOtherSelectedObjects)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    auto b = add(scene, 1, 0, 9);
    auto c = add(scene, 2, 0, 9);
    scene.rebuild();
    // The blur lands at index 2 in a and c, while b has nothing at that place. The search leaves
    // out the object it starts from, so only c's effect is returned.
    for (auto& o : {a, c})
        Edit::EffectManager::setEffectByDefine(*o, Undo::effectAccess().findEffect(kBlur));
    for (auto& o : {a, b, c})
        scene.selection.add(o, scene);
    const auto found = scene.selection.findSameEffects(scene, *a, a->effects[2].get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], c->effects[2]);
}

// Key points and lengths.

TEST_F(SceneTest, ResizeObjectScalesKeyPointsAndKeepsTwoFrames)
{
    Scene scene(0, 0);
    auto o = add(scene, 0, 0, 10);
    o->addSection(3, nullptr);
    o->addSection(7, nullptr);
    // Key points scale by the distance from first to last frame, not by the frame count. That
    // distance grows from 10 to 20, so 3 becomes 6 and 7 becomes 14; scaling by 21/11 would put
    // the second at 13.
    scene.resizeObject(*o, 21);
    EXPECT_EQ(o->sections, (std::vector<int32_t>{6, 14}));
    EXPECT_EQ(o->end, 20);
    auto p = add(scene, 1, 0, 10);
    // A requested length of 1 still gives two frames, 0 and 1.
    scene.resizeObject(*p, 1);
    EXPECT_EQ(p->end, 1);
}

TEST_F(SceneTest, KeyPointPlacementRules)
{
    Scene scene(0, 0);
    auto o = add(scene, 0, 0, 10);
    o->addSection(8, nullptr);
    // The start frame already acts as a key point, so none can be added there or on the existing
    // one at 8.
    EXPECT_FALSE(o->canAddSectionAt(0));
    EXPECT_FALSE(o->canAddSectionAt(8));
    EXPECT_TRUE(o->canAddSectionAt(9));
    o->addSection(8, nullptr); // at the first key point of a section of length 2
    EXPECT_EQ(o->sections, (std::vector<int32_t>{8, 9}));
    // Key point 9 and the end frame 10 have no frame between them, so there is no room for another
    // one.
    EXPECT_FALSE(o->hasSplittableSection(9));
    // Every number item follows the key points.
    EXPECT_EQ(static_cast<DrawOutput&>(*o->effects[1]).x.values.size(), 1u);
    // Section 2 starts at key point 9, so a length of 4 puts the end at 13. The key points before
    // it stay where they are.
    scene.resizeSection(*o, 2, 4);
    EXPECT_EQ(o->sections, (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(o->end, 13);
    // Key points count from 1 here, so index 1 removes the one at 8. An index past the last one is
    // ignored.
    o->removeSection(1);
    EXPECT_EQ(o->sections, (std::vector<int32_t>{9}));
    o->removeSection(5);
    EXPECT_EQ(o->sections.size(), 1u);
}

TEST_F(SceneTest, SplitAtTheEdges)
{
    Scene scene(0, 0);
    auto o = add(scene, 0, 0, 10);
    o->addSection(5, nullptr);
    Edit::Object left, right;
    // A cut at the first frame would leave the left part empty, so it is refused.
    EXPECT_FALSE(o->splitAt(0, left, right, scene));
    // The cut frame goes to the right part: left ends at 9, and right is the single frame 10. The
    // effects are cloned, so the parts share none with the original.
    ASSERT_TRUE(o->splitAt(10, left, right, scene));
    EXPECT_EQ(left.end, 9);
    EXPECT_EQ(left.sections, (std::vector<int32_t>{5}));
    EXPECT_EQ(right.start, 10);
    EXPECT_EQ(right.end, 10);
    EXPECT_TRUE(right.sections.empty());
    EXPECT_EQ(right.effects.size(), 2u);
    EXPECT_NE(right.effects[0], o->effects[0]);
}

TEST_F(SceneTest, SetObjectLengthStopsAtNeighbours)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    add(scene, 0, 20, 29);
    scene.rebuild();
    // Unlike resizeObject, this allows an object of a single frame: a length of 0 ends on the
    // start frame.
    scene.setObjectLength(*a, 0, false);
    EXPECT_EQ(a->end, 0);
    // A length of 100 would end at 99, but the next object starts at 20, so the end stops at 19.
    scene.setObjectLength(*a, 100, false);
    EXPECT_EQ(a->end, 19);
    a->addSection(5, nullptr);
    // A length of 3 would end at 2, in front of the key point at 5, so the object is left as it
    // is.
    scene.setObjectLength(*a, 3, false);
    EXPECT_EQ(a->end, 19);
}

// The effect chain.

TEST_F(SceneTest, ChainRules)
{
    using namespace Edit::EffectManager;
    auto& access = Undo::effectAccess();
    Edit::Object o;
    setEffectByDefine(o, access.findEffect(kImage));
    ASSERT_EQ(o.effects.size(), 2u);
    EXPECT_EQ(std::u16string_view(o.effects[1]->name), kDraw);
    EXPECT_EQ(getObjectType(o), 1);
    try {
        // An audio filter does not fit a video object. The whole message is compared, including
        // the place it names, so renaming the function changes the expected text.
        setFilterEffect(o, access.findEffect(kEcho));
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "different effect type.\n\n[Place]\nEdit::EffectManager::setFilterEffect()");
    }
    auto first = setFilterEffect(o, access.findEffect(kBlur));
    auto second = setFilterEffect(o, access.findEffect(kBlur));
    // The same output again changes nothing.
    auto output = o.effects[1];
    setOutputEffect(o, access.findEffect(kDraw));
    EXPECT_EQ(o.effects[1], output);
    // The first filter already sits right below the output, so the swap does nothing; filters must
    // not move above index 2.
    swapWithPrevFilter(o, first.get());
    EXPECT_EQ(o.effects[2], first);
    // A new filter after the first one lands right below it.
    auto third = setFilterEffect(o, access.findEffect(kBlur));
    moveFilterAfter(o, third.get(), first.get());
    EXPECT_EQ(o.effects[3], third);
    EXPECT_EQ(o.effects[4], second);
    // The input cannot be removed from a chain: input, output and three filters remain.
    removeEffect(o, o.effects[0].get());
    EXPECT_EQ(o.effects.size(), 5u);

    // Replacing the video input by an audio one drops the video filters and output.
    setInputEffect(o, access.findEffect(kSound));
    refreshOutputEffect(o);
    ASSERT_EQ(o.effects.size(), 2u);
    EXPECT_EQ(std::u16string_view(o.effects[1]->name), kPlay);

    // A filter object keeps its last filter.
    Edit::Object f;
    setEffectByDefine(f, access.findEffect(kBlur));
    // A filter set on an empty object forms a chain without input or output, so filters start at
    // index 0. One of the two may go, but the last has to stay or the object would have no
    // effects.
    setEffectByDefine(f, access.findEffect(kBlur));
    auto top = f.effects[0];
    removeEffect(f, top.get());
    ASSERT_EQ(f.effects.size(), 1u);
    removeEffect(f, f.effects[0].get());
    EXPECT_EQ(f.effects.size(), 1u);
}

TEST_F(SceneTest, RefreshKeepsFiltersThatStillFitBelowTheNewOutput)
{
    using namespace Edit::EffectManager;
    auto& access = Undo::effectAccess();
    Edit::Object o;
    setEffectByDefine(o, access.findEffect(kSound));
    setFilterEffect(o, access.findEffect(kEcho));
    // An output gone missing is put back second, the filter stays after it.
    o.effects.erase(o.effects.begin() + 1);
    refreshOutputEffect(o);
    ASSERT_EQ(o.effects.size(), 3u);
    EXPECT_EQ(std::u16string_view(o.effects[1]->name), kPlay);
    EXPECT_EQ(std::u16string_view(o.effects[2]->name), kEcho);
}

TEST_F(SceneTest, SectionCountSizesNumberItems)
{
    auto blur = registry().at(kBlur).prototype->clone();
    auto& size = static_cast<BlurFilter&>(*blur).size;
    size.setMovement(Effect::MovementBase::find(u"直線移動"));
    // With a movement set, an item needs a value at both ends of each section, so three sections
    // take four values.
    Edit::EffectManager::setSectionCount(*blur, 3);
    EXPECT_EQ(size.values.size(), 4u);
}

} // namespace

namespace {

TEST_F(SceneTest, InformationText)
{
    Scene scene(0, 0);
    // Frames 0 to 299 are 300 frames, which is 10 seconds at 30 fps; dividing the last frame
    // number alone would fall short.
    scene.createObjectWithEffect(kImage, 0, 0, 299);
    scene.rebuild();
    scene.width = 640;
    scene.height = 480;
    scene.videoRate = 30;
    scene.videoScale = 1;
    scene.audioRate = 44100;
    EXPECT_EQ(scene.infoText(), u"Root\nTotalTime: 00:00:10\nVideo: 640 x 480 / 30fps\nAudio: 44.1khz\n");
}

} // namespace

namespace {

TEST_F(SceneTest, SplitPartsKeepTheValuesAtTheCut)
{
    Scene scene(0, 0);
    auto o = scene.createObjectWithEffect(kImage, 0, 0, 100);
    auto& x = static_cast<DrawOutput&>(*o->effects[1]).x;
    x.setMovement(Effect::MovementBase::find(u"直線移動"));
    x.resizeValues(2);
    x.values = {0, 1000}; // 0.0 to 100.0 in steps of 0.1
    Edit::Object left, right;
    // The left part covers frames 0 to 50 and the right part 51 to 100. The value rises by 10 per
    // frame, so left ends on 500 and right starts on 510, and each frame shows what it showed
    // before the cut.
    ASSERT_TRUE(o->splitAt(51, left, right, scene));
    const auto& leftX = static_cast<DrawOutput&>(*left.effects[1]).x;
    const auto& rightX = static_cast<DrawOutput&>(*right.effects[1]).x;
    EXPECT_EQ(leftX.values, (std::vector<int32_t>{0, 500}));
    EXPECT_EQ(rightX.values, (std::vector<int32_t>{510, 1000}));
}

} // namespace

namespace {

TEST_F(SceneTest, LockedGroupMembersStayOutButTheGroupCallSucceeds)
{
    Scene scene(0, 0);
    auto a = add(scene, 1, 0, 9);
    auto b = add(scene, 2, 0, 9);
    scene.rebuild();
    scene.getLayerEntry(1).layer->lock = true;
    scene.getLayerEntry(2).layer->lock = true;
    auto group = std::make_shared<Edit::Group>();
    Edit::Group::joinGroup(*a, group);
    Edit::Group::joinGroup(*b, group);
    // The call succeeds even when each member is locked and nothing gets selected, so its result
    // does not say whether the selection holds anything.
    EXPECT_TRUE(scene.selection.addWithGroup(a, scene));
    EXPECT_TRUE(scene.selection.objects.empty());
    // A layer index past the layers counts as an unlocked default layer.
    auto far = std::make_shared<Edit::Object>();
    far->layer = 40;
    scene.selection.add(far, scene);
    EXPECT_EQ(scene.selection.maxLayer, 40);
}

TEST_F(SceneTest, CommandRangeTest)
{
    Scene scene(0, 0);
    auto a = add(scene, 0, 0, 9);
    auto b = add(scene, 1, 0, 9);
    scene.rebuild();
    int tested = 0;
    auto startsAtZero = [&](const Edit::Object& o) {
        ++tested;
        return o.start == 0;
    };
    // With nothing selected the range falls back to the focus object; with neither, the answer is
    // false.
    EXPECT_FALSE(Edit::ObjectRange::anyOf(scene, startsAtZero));
    scene.focusObject = a;
    EXPECT_TRUE(Edit::ObjectRange::anyOf(scene, startsAtZero));
    // The scene still holds a reference to the object, so the layer of -1 is what excludes it.
    a->layer = -1; // the focus was deleted
    EXPECT_FALSE(Edit::ObjectRange::anyOf(scene, startsAtZero));
    a->layer = 0;
    scene.selection.add(b, scene);
    scene.selection.add(a, scene);
    tested = 0;
    EXPECT_TRUE(Edit::ObjectRange::anyOf(scene, startsAtZero));
    EXPECT_EQ(tested, 1); // stops at the first selected object
}

TEST_F(SceneTest, BoundsOfObjectLists)
{
    Scene scene(0, 0);
    Edit::ObjectBounds bounds;
    bounds.minLayer = 7;
    // An empty list resets the bounds to zero, so the old minLayer of 7 must not survive.
    Edit::ObjectBounds::compute(bounds, {});
    EXPECT_EQ(std::make_tuple(bounds.minLayer, bounds.maxLayer, bounds.minFrame, bounds.maxFrame),
        std::make_tuple(0, 0, 0, 0));
    const std::vector<ObjectRef> list{add(scene, 3, 50, 60), add(scene, 1, 10, 20), add(scene, 3, 0, 5),
        add(scene, 1, 30, 40)};
    Edit::ObjectBounds::compute(bounds, list);
    EXPECT_EQ(std::make_tuple(bounds.minLayer, bounds.maxLayer, bounds.minFrame, bounds.maxFrame),
        std::make_tuple(1, 3, 0, 60));
    EXPECT_EQ(bounds.layers.size(), 2u);
    // Each used layer gets one span over all its objects, gaps included: 50 to 60 and 0 to 5 on
    // layer 3 give 0 to 60. Layer 2 holds nothing and has no span.
    EXPECT_EQ(bounds.layers.at(3), std::make_pair(0, 60));
    EXPECT_EQ(bounds.layers.at(1), std::make_pair(10, 40));
}

class ObjectListTest : public EditServiceTest {
protected:
    Scene& scene() { return *service->getCurrentScene(); }
    // The edit ends with the UpdateSection when this returns, so the scene is rebuilt before the
    // test reads its entries.
    ObjectRef place(int layer, int start, int end)
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        return scene().createObjectWithEffect(kImage, layer, start, end);
    }
};

TEST_F(ObjectListTest, PasteMovesPastCollisionsAndKeepsGroupsApart)
{
    place(0, 20, 25);
    auto a = place(1, 10, 20);
    auto b = place(1, 30, 40);
    auto group = std::make_shared<Edit::Group>();
    Edit::Group::joinGroup(*a, group);
    Edit::Group::joinGroup(*b, group);

    Edit::ObjectList list(*service);
    list.pushCopy(*a);
    list.pushCopy(*b);
    // Copies refer to the group without joining it.
    EXPECT_EQ(list.objects[0]->group, group);
    EXPECT_EQ(group->members.size(), 2u);

    // At frame 0 the copies would cover 0 to 10 and 20 to 30, and the second would hit the object
    // at 20 to 25. The block moves as a whole to frame 26, keeping its inner gap: 26 to 36 and 46
    // to 56.
    list.paste(0, 0, true);
    auto& layer = scene().getLayerEntry(0).objects;
    ASSERT_EQ(layer.size(), 3u);
    EXPECT_EQ(std::make_pair(layer[1]->start, layer[1]->end), std::make_pair(26, 36));
    EXPECT_EQ(std::make_pair(layer[2]->start, layer[2]->end), std::make_pair(46, 56));
    EXPECT_EQ(scene().focusObject, layer[1]);
    EXPECT_TRUE(list.bounds.layers.empty());
    const auto first = layer[1]->group;
    EXPECT_TRUE(first && first == layer[2]->group && first != group);

    // The list's layer 1 block [10, 40] collides on layers 1 and 0, then fits on layer 2.
    Edit::ObjectBounds::compute(list.bounds, list.objects);
    int offset = -1;
    // Each call also moves offset on to another candidate, so the same variable is passed until
    // one fits. The final offset of 1 is added to the list's own layer 1, giving layer 2.
    EXPECT_FALSE(list.fitsAt(0, offset));
    EXPECT_FALSE(list.fitsAt(0, offset));
    EXPECT_TRUE(list.fitsAt(0, offset));
    EXPECT_EQ(offset, 1);
    list.placeAt(offset, 0, false);
    auto& placed = scene().getLayerEntry(2).objects;
    ASSERT_EQ(placed.size(), 2u);
    // Every placement makes a new group for its copies, so they are tied neither to the originals
    // nor to the earlier paste.
    EXPECT_TRUE(placed[0]->group && placed[0]->group == placed[1]->group);
    EXPECT_NE(placed[0]->group, first);
    undo->undo();
    EXPECT_TRUE(scene().getLayerEntry(2).objects.empty());
}

class SceneDialogTest : public EditServiceTest {};

// What a scene dialog hands back is checked before it is stored: the program never holds a
// scene that its own project reader would refuse.
TEST_F(SceneDialogTest, BadSizesAndRatesAreRefusedAndNamesKeptOnOneLine)
{
    Edit::EditService::SceneValues given{u"s", 640, 480, 30, 1, 48000};
    service->hooks.sceneDialog = [&](const std::u16string&, Edit::EditService::SceneValues& values, bool) {
        values = given;
        return true;
    };
    const Edit::EditService::SceneValues bad[] = {
        {u"s", 0, 480, 30, 1, 48000},
        {u"s", 640, -1, 30, 1, 48000},
        {u"s", 640, 480, 0, 1, 48000},
        {u"s", 640, 480, 30, 0, 48000},
    };
    for (const auto& values : bad) {
        SCOPED_TRACE(values.width * 1000 + values.scale);
        given = values;
        // The throw has to come before anything is stored: no scene is added, and the current
        // scene keeps its usable size and rate.
        EXPECT_THROW(service->newScene(), std::runtime_error);
        EXPECT_EQ(service->getProject().scenes.size(), 1u);
        EXPECT_THROW(service->settingScene(0, values), std::runtime_error);
        EXPECT_GT(service->getCurrentScene()->videoScale, 0);
        EXPECT_GT(service->getCurrentScene()->width, 0);
    }
    EXPECT_GT(service->getCurrentScene()->height, 0);
    EXPECT_GT(service->getCurrentScene()->videoRate, 0);

    // A dropped file's name with a line break in it.
    given = {u"clip\n2.svg", 256, 256, 1, 1, 48000};
    ASSERT_TRUE(service->newScene());
    EXPECT_EQ(service->getCurrentScene()->name, u"clip 2.svg");
    EXPECT_NO_THROW(saved());
}

} // namespace
