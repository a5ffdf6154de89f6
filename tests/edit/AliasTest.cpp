/*
 * Exercises saving objects and effects as alias files and loading them back into a scene. The
 * fixture answers the name dialog from a queue and places objects directly in the scene, so a test
 * can save through EditCommand, read the file as text, load it and inspect the layers. Other tests
 * write alias files by hand to reach layouts and errors that saving would not produce. Failure
 * cases compare both the scene and the undo history, since a refused load must leave neither
 * objects nor a step behind.
 */
#include "EditTestSupport.h"

#include <set>

#include "edit/EditCommand.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/LayerObjectManager.h"

namespace {

using namespace EditTest;
using Edit::EditCommand;
using Edit::ObjectRef;

class AliasTest : public EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        // Stands in for the name dialog. Each call takes the next queued name, and an empty queue
        // answers false, so a test must fill names before each save.
        service->hooks.aliasDialog = [this](const std::u16string&, std::u16string& n, std::u16string&) {
            if (names.empty())
                return false;
            n = names.front();
            names.erase(names.begin());
            return true;
        };
    }
    Edit::Scene& scene() { return *service->getCurrentScene(); }
    ObjectRef place(int layer, int start, int end)
    {
        // The section stays open until the function returns, so the object is created inside an
        // edit; rebuildScene is set before the creation.
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        return scene().createObjectWithEffect(kImage, layer, start, end);
    }
    void select(std::initializer_list<ObjectRef> objects)
    {
        // The focus is dropped as well, so the commands that follow find only the given objects to
        // act on.
        scene().focusObject.reset();
        scene().selection.clear();
        for (auto& o : objects)
            scene().selection.add(o, scene());
    }
    std::string alias(const char* file) { return readText(FilesTest::wide(data + "/Alias/" + file)); }
    std::vector<std::u16string> names;
};

TEST_F(AliasTest, OneObjectSavesAbsoluteFramesAndLoadsFittedIntoAGap)
{
    auto a = place(0, 100, 149);
    // Key points are given and saved as absolute frames, hence 100,120,149 in the file. The loaded
    // object holds them relative to its start, so the same point reads 20 there.
    a->addSection(120, nullptr);
    select({a});
    names = {u"one"};
    EditCommand::saveObjectAlias();
    const std::string text = alias("one.object");
    // rfind with position 0 can match only at the very beginning, so this tests how the file
    // starts.
    ASSERT_EQ(text.rfind("[Object]\r\nframe=100,120,149\r\n[Object.0]\r\n", 0), 0u);
    EXPECT_EQ(text.find("camera"), std::string::npos);

    // Leaves a gap from 10 to 29 on layer 1, which is 20 frames for an alias of 50.
    place(1, 0, 9);
    place(1, 30, 200);
    EditCommand::loadObjectAlias(u"%Alias%/one.object", 1, 5);
    auto& objects = scene().getLayerEntry(1).objects;
    ASSERT_EQ(objects.size(), 3u);
    // Key points keep the length: it moves past the next object instead of shrinking.
    EXPECT_EQ(objects[2]->start, 201);
    // 50 frames starting at 201 end at 250, so the length is unchanged.
    EXPECT_EQ(objects[2]->end, 250);
    EXPECT_EQ(objects[2]->sections, std::vector<int32_t>{20});
    EXPECT_EQ(scene().focusObject, objects[2]);
}

TEST_F(AliasTest, SeveralObjectsKeepTheirGroupsAndEffectAliasesBecomeObjects)
{
    auto a = place(0, 0, 9);
    auto b = place(2, 5, 19);
    auto group = std::make_shared<Edit::Group>();
    Edit::Group::joinGroup(*a, group);
    Edit::Group::joinGroup(*b, group);
    select({a, b});
    names = {u"two"};
    EditCommand::saveObjectAlias();
    const std::string text = alias("two.object");
    EXPECT_NE(text.find("[0]\r\nlayer=0\r\nframe=0,9\r\ngroup=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[1]\r\nlayer=2\r\nframe=5,19\r\ngroup=1\r\n"), std::string::npos);
    // Loaded twice at the same place on purpose. Layers and frames shift together: layers 0 and 2
    // become 4 and 6, and starts 0 and 5 become 100 and 105.
    EditCommand::loadObjectAlias(u"%Alias%/two.object", 4, 100);
    EditCommand::loadObjectAlias(u"%Alias%/two.object", 4, 100);
    auto& four = scene().getLayerEntry(4).objects;
    auto& six = scene().getLayerEntry(6).objects;
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[0]->start, 100);
    EXPECT_EQ(six[0]->start, 105);
    EXPECT_EQ(four[0]->group, six[0]->group);
    // Each load makes a group of its own, distinct from the other load's and from the group of the
    // objects that were saved.
    EXPECT_NE(four[0]->group, four[1]->group);
    EXPECT_NE(four[0]->group, group);

    names = {u"blur"};
    auto& blur = Edit::EffectManager::setFilterEffect(*a, Undo::effectAccess().findEffect(kBlur));
    EditCommand::saveEffectAlias(blur);
    EXPECT_EQ(alias("blur.effect").rfind("[Effect.0]\r\neffect.name=ぼかし\r\n", 0), 0u);
    EditCommand::loadObjectAlias(u"%Alias%/blur.effect", 8, 10);
    auto& eight = scene().getLayerEntry(8).objects;
    ASSERT_EQ(eight.size(), 1u);
    // An effect alias starts straight with its effect and has no frame list, so the new object
    // gets a default length: from 10 to 90, like the 0 to 80 of a freshly created one.
    EXPECT_EQ(eight[0]->end, 90);
}

TEST_F(AliasTest, EffectAliasFiltersFollowTheChosenEffectInFileOrderAsOneStep)
{
    auto a = place(0, 0, 9);
    auto& access = Undo::effectAccess();
    const auto blur = Edit::EffectManager::setFilterEffect(*a, access.findEffect(kBlur));
    const auto shift = Edit::EffectManager::setFilterEffect(*a, access.findEffect(kShift));
    FilesTest::writeBytes(data + "/two.effect",
        "[Effect.0]\neffect.name=ぼかし\n範囲=7\n[Effect.1]\neffect.name=座標\n");
    const auto path = FilesTest::wide(data + "/two.effect");
    // Hides the fixture's queue of the same name within this test; here it lists the effects of
    // the object in order.
    auto names = [&] {
        std::vector<std::u16string> out;
        for (const auto& e : a->effects)
            out.emplace_back(e->name);
        return out;
    };
    const std::string before = saved();

    // Both land right below the chosen filter, in the order of the file, and the one after it
    // stays last.
    EditCommand::loadEffectAlias(a, path, blur, false);
    EXPECT_EQ(names(), (std::vector<std::u16string>{kImage, kDraw, kBlur, kBlur, kShift, kShift}));
    EXPECT_EQ(a->effects[2], blur);
    EXPECT_EQ(a->effects[5], shift);
    // The value 7 comes from the file, so the blur at index 3 is the loaded one, while index 2
    // still holds the chosen filter.
    EXPECT_EQ(static_cast<BlurFilter&>(*a->effects[3]).size.value(0), 7.0);
    // One undo must bring back the exact saved text, which shows that adding both filters was a
    // single step.
    undo->undo();
    EXPECT_EQ(saved(), before);

    // Replacing takes the chosen filter out; the alias's filters take its place.
    EditCommand::loadEffectAlias(a, path, blur, true);
    EXPECT_EQ(names(), (std::vector<std::u16string>{kImage, kDraw, kBlur, kShift, kShift}));
    // The names alone cannot tell the old blur from the loaded one, so the pointers are compared.
    EXPECT_NE(a->effects[2], blur);
    EXPECT_EQ(a->effects[4], shift);
}

TEST_F(AliasTest, OneObjectReaderLengthsFitAndOverlaps)
{
    // Layer 0 is now free from 10 to 29 and from 41 on; the expected frames of the cases follow
    // from these two stretches.
    place(0, 0, 9);
    place(0, 30, 40);
    scene().rebuild();
    // With fit, a start of 5 lies inside [0, 9] and moves to 10. The 31 frames of "0,30" would
    // then end at 40 and are cut to 29, but with a key point at 10 they keep their length and go
    // to 41 to 71. Without fit nothing moves, so "0,5" at 28 would cover 28 to 33, meets [30, 40]
    // and is refused.
    struct Case {
        const char* frame; // the "frame" line, or none
        int32_t layer, start;
        bool fit;
        int32_t wantStart, wantEnd; // -1: refused
        const char* error;
    };
    // The caller's default end is start + 50.
    const Case cases[] = {
        {"frame=100,100", 5, 0, false, 0, 1, ""},      // never shorter than two frames
        {nullptr, 5, 10, false, 10, 60, ""},          // no list: the caller's length
        {"frame=0,5", 0, 20, false, 20, 25, ""},       // a free stretch
        {"frame=0,5", 0, 28, false, -1, -1, "object overlap"},
        {"frame=0,5", 7, 0, false, 0, 5, ""},         // a layer not there yet overlaps nothing
        {"frame=0,30", 0, 5, true, 10, 29, ""},       // inside an object: after it, cut to the gap
        {"frame=0,10,30", 0, 5, true, 41, 71, ""},    // key points keep the length: past the next
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frame ? c.frame : "no frame") + " at " + std::to_string(c.start));
        System::IniFile document;
        document.loadMemory(std::string("[Object]\n") + (c.frame ? c.frame : "") + "\n[Object.0]\neffect.name="
            + System::WideToUtf8(kImage) + "\n");
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        try {
            auto object = Edit::LayerObjectManager::loadObjectAliasFile(
                scene(), document, c.layer, c.start, c.start + 50, c.fit);
            // Also catches a case that should have been refused but loaded: its wantStart is -1,
            // which the start of a placed object does not equal.
            EXPECT_EQ(c.wantStart, object->start);
            EXPECT_EQ(c.wantEnd, object->end);
            // Takes the object out again, so that each case meets only the two objects placed at
            // the top; layer -1 marks it as being on no layer.
            scene().getLayerEntry(c.layer).removeObject(object.get());
            object->layer = -1;
        } catch (const std::exception& e) {
            EXPECT_EQ(c.wantStart, -1) << e.what();
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST_F(AliasTest, EachPasteOfASeveralObjectAliasMakesNewGroups)
{
    std::string text;
    // Pairs of object number and group number: objects 0 and 1 share group 1, objects 2 and 3
    // share group 2.
    const char* sections[][2] = {{"0", "1"}, {"1", "1"}, {"2", "2"}, {"3", "2"}};
    for (size_t i = 0; i < 4; ++i) {
        text += std::string("[") + sections[i][0] + "]\nlayer=" + std::to_string(i) + "\nframe=0,9\ngroup="
            + sections[i][1] + "\n[" + sections[i][0] + ".0]\neffect.name=" + System::WideToUtf8(kImage) + "\n";
    }
    FilesTest::writeBytes(data + "/groups.object", text);
    EditCommand::loadObjectAlias(FilesTest::wide(data + "/groups.object"), 0, 0);
    EditCommand::loadObjectAlias(FilesTest::wide(data + "/groups.object"), 0, 0);
    scene().rebuild();
    // A set of addresses, so the same group seen twice counts once. Two groups in the file times
    // two pastes must give four.
    std::set<Edit::Group*> groups;
    for (int32_t layer = 0; layer < 4; ++layer) {
        auto& objects = scene().getLayerEntry(layer).objects;
        ASSERT_EQ(objects.size(), 2u) << layer;
        for (const auto& o : objects) {
            ASSERT_TRUE(o->group);
            groups.insert(o->group.get());
        }
        // The second paste went past the first: its own group, not the first one's.
        EXPECT_NE(objects[0]->group, objects[1]->group);
    }
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_EQ(scene().getLayerEntry(0).objects[0]->group, scene().getLayerEntry(1).objects[0]->group);
    EXPECT_NE(scene().getLayerEntry(1).objects[0]->group, scene().getLayerEntry(2).objects[0]->group);
}

// The chain of an object as its effects' names.
std::u16string chain(const Edit::Object& object)
{
    // Each name ends in a semicolon, so a whole entry can be found and replaced without matching
    // part of a longer name.
    std::u16string names;
    for (const auto& effect : object.effects)
        names += std::u16string(effect->name) + u";";
    return names;
}

TEST_F(AliasTest, EffectAliasesJoinAnObjectAfterTheChosenEffectWhollyOrNotAtAll)
{
    auto a = place(0, 0, 9);
    auto& access = Undo::effectAccess();
    auto shift = Edit::EffectManager::setFilterEffect(*a, access.findEffect(kShift));
    const std::u16string original = chain(*a);
    // A reference to the live history, so later calls to steps.size() see the steps added since.
    auto& steps = service->getUndoService()->history()->steps;
    const size_t before = steps.size();

    // Two filters in place of the shift, as one undo step.
    FilesTest::writeBytes(data + "/two.effect",
        "[Effect.0]\r\neffect.name=ぼかし\r\n[Effect.1]\r\neffect.name=ぼかし\r\n");
    EditCommand::loadEffectAlias(a, FilesTest::wide(data + "/two.effect"), shift, true);
    std::u16string expected = original;
    // The count 3 covers the two characters of the name and its semicolon.
    expected.replace(expected.find(u"座標;"), 3, u"ぼかし;ぼかし;");
    EXPECT_EQ(chain(*a), expected);
    EXPECT_EQ(steps.size(), before + 1);
    service->getUndoService()->undo();
    EXPECT_EQ(chain(*a), original);

    // An alias whose second effect is not registered adds nothing, not its first effect
    // alone, and leaves no step to undo.
    FilesTest::writeBytes(data + "/half.effect",
        "[Effect.0]\r\neffect.name=ぼかし\r\n[Effect.1]\r\neffect.name=無い\r\n");
    FilesTest::LogCatcher log;
    EditCommand::loadEffectAlias(a, FilesTest::wide(data + "/half.effect"), shift, false);
    EXPECT_EQ(chain(*a), original);
    // The undone step stays in the list for redo, so it is subtracted to get the number of steps
    // in effect.
    EXPECT_EQ(steps.size() - service->getUndoService()->history()->undone, before);
    size_t posted = 0;
    for (const auto& line : log.of("ERROR"))
        posted += line.text == "エイリアスの読み込みに失敗しました";
    EXPECT_EQ(posted, 1u);
}

TEST_F(AliasTest, NamesThatLeaveTheFolderAreRefusedAndBadFilesChangeNothing)
{
    // Refused are names with path separators, dots, a colon or a line break, and the empty name. A
    // space within the name is allowed, as the line after the loop shows.
    for (const char16_t* bad : {u"../x", u"a/b", u"..", u"a\nb", u"", u"a.b", u"c:d"})
        EXPECT_FALSE(EditCommand::isValidAliasName(bad)) << System::WideToUtf8(bad);
    EXPECT_TRUE(EditCommand::isValidAliasName(u"背景 1"));

    // The effect name is not registered, so the load must fail and leave the layer empty.
    FilesTest::writeBytes(data + "/broken.object", "[Object]\nframe=0,10\n[Object.0]\neffect.name=無い\n");
    const auto steps = service->getUndoService()->history()->steps.size();
    EditCommand::loadObjectAlias(FilesTest::wide(data + "/broken.object"), 0, 0);
    scene().rebuild();
    EXPECT_TRUE(scene().getLayerEntry(0).objects.empty());
    EXPECT_EQ(service->getUndoService()->history()->steps.size(), steps);

    // Several objects, the last of which would land above the top layer: none is placed.
    FilesTest::writeBytes(data + "/tall.object",
        "[0]\nlayer=0\nframe=0,9\n[0.0]\neffect.name=画像ファイル\n[0.1]\neffect.name=標準描画\n"
        "[1]\nlayer=5\nframe=0,9\n[1.0]\neffect.name=画像ファイル\n[1.1]\neffect.name=標準描画\n");
    // The second object would land on layer 996 + 5 = 1001. The first would fit on 996, so an
    // empty layer 996 shows that nothing is placed before the whole set has been found to fit.
    EditCommand::loadObjectAlias(FilesTest::wide(data + "/tall.object"), 996, 0);
    scene().rebuild();
    EXPECT_TRUE(scene().getLayerEntry(996).objects.empty());
    EXPECT_EQ(service->getUndoService()->history()->steps.size(), steps);
    // Nor does a duplicate of a set that spans every layer leave half of itself.
    auto low = place(0, 0, 9);
    auto top = place(999, 100, 109);
    select({low, top});
    // Counted again after the two placements, so that only a step left by the failed duplicate
    // could change it.
    const auto placed = service->getUndoService()->history()->steps.size();
    EXPECT_ANY_THROW(EditCommand::duplicateObject());
    scene().rebuild();
    EXPECT_EQ(scene().getLayerEntry(0).objects.size(), 1u);
    EXPECT_EQ(scene().getLayerEntry(999).objects.size(), 1u);
    EXPECT_EQ(service->getUndoService()->history()->steps.size(), placed);
}

} // namespace
