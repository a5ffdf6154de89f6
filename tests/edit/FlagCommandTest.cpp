/*
 * Drives the edit commands through a running edit service and checks what they do to the model,
 * the undo history, the log and the panes. A typical test places objects, sets the selection,
 * calls a command and reads the result from the scene or the saved file. The service reaches
 * dialogs, media probing and pane refreshes through hooks, so the tests install lambdas that
 * answer for them and record what they were given. Menus are handled alike: the service fills a
 * recording menu, and the test runs the stored actions. Several commands depend on the selection
 * or the focus object, so these are set first.
 */
#include "EditTestSupport.h"

#include <functional>

#include "edit/EditCommand.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "edit/MenuTarget.h"
#include "effect/MovementBase.h"
#include "system/Text.h"

namespace {

using namespace EditTest;
using Edit::EditCommand;
using Edit::ObjectRef;

class FlagCommandTest : public EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        // The hook reads the member when it is called, so a test presses Ctrl just by setting ctrl
        // to true.
        service->hooks.isCtrlHeld = [this] { return ctrl; };
    }
    // Asks the service on each call, so after createSceneFromFile() it gives the new scene.
    Edit::Scene& scene() { return *service->getCurrentScene(); }
    ObjectRef place(const char16_t* effect, int layer, int start, int end)
    {
        // Opened before the object is created and alive until the return, so the creation and the
        // request to rebuild the scene belong to the same edit.
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        return scene().createObjectWithEffect(effect, layer, start, end);
    }
    // Replaces the selection instead of adding to it, and an empty list leaves nothing selected.
    // It does not set the focus object, so tests that need that empty reset it themselves.
    void select(std::initializer_list<ObjectRef> objects)
    {
        scene().selection.clear();
        for (auto& o : objects)
            scene().selection.add(o, scene());
    }
    bool ctrl = false;
};

// A popup menu that records what the builders put into it.
struct RecordedMenu : Edit::MenuTarget {
    struct Item {
        std::u16string text;
        std::function<void()> action;
        bool enabled = true;
    };
    std::vector<Item> items;
    int insertItem(const std::u16string& text, std::function<void()> action) override
    {
        items.push_back({text, std::move(action)});
        // The command number is the position in items. Separators use up a position too: in the
        // scene menu the separator is 3 and the rename entry after it is 4.
        return int(items.size()) - 1;
    }
    // Stored with no action and with enabled left at true, so it shows up in both texts() and
    // enabled().
    void insertSeparator() override { items.push_back({u"-", {}}); }
    // at() throws for a number that insertItem() never gave; a negative one becomes a huge index
    // in the cast and throws as well.
    void enableItem(int command, bool enable) override { items.at(size_t(command)).enabled = enable; }
    // The edit service's menus are flat and unmarked.
    Edit::MenuTarget& insertSubMenu(const std::u16string& caption) override
    {
        // Marks the test as failed but still returns a usable menu, so the builder can run on and
        // its entries land in this same list.
        ADD_FAILURE() << "submenu " << System::WideToUtf8(caption);
        return *this;
    }
    void setRadioCheck(int, bool) override { ADD_FAILURE() << "radio mark"; }
    void setEntryRadioCheck(bool) override { ADD_FAILURE() << "radio mark"; }
    std::vector<std::u16string> texts() const
    {
        std::vector<std::u16string> out;
        for (auto& item : items)
            out.push_back(item.text);
        return out;
    }
    std::vector<bool> enabled() const
    {
        std::vector<bool> out;
        for (auto& item : items)
            out.push_back(item.enabled);
        return out;
    }
    // Runs the first entry with this text without looking at its enabled flag, so a test has to
    // check enabled() separately. The return type must stay void because FAIL() returns from the
    // function.
    void choose(std::u16string_view text)
    {
        for (auto& item : items)
            if (item.text == text)
                return item.action();
        FAIL() << "no item";
    }
};

// A single selected object makes setGroup() do nothing, without even a log line. Then a and b
// share one group, and c and d another. Grouping a with c takes a out of its old group, which is
// left with b as its one member.
TEST_F(FlagCommandTest, GroupingNeedsTwoSelectedAndMovesMembersOut)
{
    auto a = place(kImage, 0, 0, 9);
    auto b = place(kImage, 1, 0, 9);
    auto c = place(kImage, 2, 0, 9);
    auto d = place(kImage, 3, 0, 9);
    FilesTest::LogCatcher log;
    select({a});
    EditCommand::setGroup();
    EXPECT_TRUE(log.of("INFO").empty());
    select({a, b});
    EditCommand::setGroup();
    select({c, d});
    EditCommand::setGroup();
    auto old = a->group;
    select({a, c});
    EditCommand::setGroup();
    EXPECT_EQ(a->group, c->group);
    EXPECT_EQ(b->group, old);
    EXPECT_EQ(old->members.size(), 1u);
    select({});
    scene().focusObject.reset();
    const auto steps = undo->history()->steps.size();
    // With no selection and no focus object there is nothing to ungroup. The command still logs
    // but adds no undo step, so the one undo() below takes back the grouping of a and c.
    EditCommand::clearGroup();
    EXPECT_TRUE(a->group);
    EXPECT_EQ(log.of("INFO").back().text, "clear group object");
    EXPECT_EQ(undo->history()->steps.size(), steps);
    undo->undo();
    EXPECT_EQ(a->group, old);
}

TEST_F(FlagCommandTest, EnableAndLockFollowTheObjectKind)
{
    auto media = place(kImage, 0, 0, 9);
    auto filters = place(kBlur, 1, 0, 9);
    // Gives this object a second filter. The image objects hold their input at 0 and the output at
    // 1, while this one holds filters alone, and the flags spread differently over the two kinds.
    Edit::EffectManager::setFilterEffect(*filters, Undo::effectAccess().findEffect(kBlur));
    auto other = place(kImage, 2, 0, 9);
    select({media, filters});
    // Without Ctrl just the object passed in changes, although both are selected. With Ctrl the
    // selection follows, while the unselected object stays enabled. On the image object the output
    // at 1 is left enabled; on the filter object both effects are disabled.
    EditCommand::setEnableObject(media, false);
    EXPECT_TRUE(media->effects[0]->disabled);
    EXPECT_FALSE(filters->effects[0]->disabled);
    ctrl = true;
    EditCommand::setEnableObject(media, false);
    EXPECT_TRUE(filters->effects[0]->disabled && filters->effects[1]->disabled);
    EXPECT_FALSE(media->effects[1]->disabled);
    EXPECT_FALSE(other->effects[0]->disabled);

    // Locking the input of an image object locks its output as well, whereas locking one filter
    // leaves the next filter alone.
    EditCommand::setLockEffect(other, other->effects[0], true);
    EXPECT_TRUE(other->effects[1]->locked);
    EditCommand::setLockEffect(filters, filters->effects[0], true);
    EXPECT_FALSE(filters->effects[1]->locked);
    EditCommand::setEnableCameraObject(other, false);
    EditCommand::setEnableClippingObject(other, true);
    EXPECT_FALSE(other->camera);
    // Turning the camera flag on clears the clipping flag, and turning it off again does not bring
    // clipping back.
    EditCommand::setEnableCameraObject(other, true);
    EXPECT_TRUE(other->camera);
    EXPECT_FALSE(other->clipping);
    EditCommand::setEnableCameraObject(other, false);
    EXPECT_FALSE(other->clipping);
}

TEST_F(FlagCommandTest, LayerTogglesAndControlReach)
{
    scene().currentLayer = 7; // beyond the layers: the last one
    place(kImage, 2, 0, 9);
    // Index 7 falls back to layer 2, which is the last layer once the object has been placed
    // there.
    EditCommand::toggleLayerLock();
    EXPECT_TRUE(scene().getLayerEntry(2).layer->lock);
    undo->undo();
    EXPECT_FALSE(scene().getLayerEntry(2).layer->lock);

    auto control = place(kGroup, 0, 0, 9);
    auto target = place(kImage, 4, 0, 9);
    select({control, target});
    // The range reaches from the control to the selected target: layer 4 minus layer 0 gives 4.
    // The range list of the control's layer must show the same span, so it has to be refreshed
    // along with the item.
    EditCommand::adjustLayerRange();
    EXPECT_EQ(static_cast<GroupControl&>(*control->effects[0]).range.value, 4);
    EXPECT_EQ(scene().getLayerEntry(0).ranges.front().span, 4);
}

} // namespace

namespace {

TEST_F(FlagCommandTest, ScenesFromDroppedFiles)
{
    Undo::effectAccess().getInputEffectName = [](std::u16string_view path) -> std::u16string {
        return path.ends_with(u".wav") || path.ends_with(u".svg") ? kSound : u"";
    };
    // Refuses one path so that a file with a known input effect can still fail at the probe. The
    // answer for other paths gives an audio rate and sets no picture size.
    service->hooks.probeMedia = [](const std::u16string& path) -> std::optional<Edit::EditService::MediaInfo> {
        if (path.ends_with(u"broken.wav"))
            return std::nullopt;
        Edit::EditService::MediaInfo info;
        info.audio = true;
        info.audioRate = 22050;
        return info;
    };
    EXPECT_FALSE(service->createSceneFromFile(u"/x/notes.txt"));
    EXPECT_FALSE(service->createSceneFromFile(u"/x/broken.wav"));
    // Neither refused file may leave a half-made scene behind, so the count stays at 1.
    EXPECT_EQ(service->getProject().scenes.size(), 1u);
    ASSERT_TRUE(service->createSceneFromFile(u"/x/voice.wav"));
    auto& scene = *service->getCurrentScene();
    // The name is the file name without folder and extension. A sound brings no picture, so the
    // scene gets a width of 32 and a video rate of 1, while the audio rate of 22050 comes from the
    // probe.
    EXPECT_EQ(scene.name, u"voice");
    EXPECT_EQ(scene.width, 32);
    EXPECT_EQ(scene.videoRate, 1);
    EXPECT_EQ(scene.audioRate, 22050);
    ASSERT_EQ(scene.getLayerEntry(0).objects.size(), 1u);
    // Both hooks would answer for this path just as for voice.wav, so a width of 256 instead of 32
    // comes from the service telling the paths apart.
    ASSERT_TRUE(service->createSceneFromFile(u"/x/shape.svg"));
    EXPECT_EQ(service->getCurrentScene()->width, 256);
}

} // namespace

namespace {

// Every command below is one undo step with its own log line (or none, where the command
// logs nothing); undoing them one by one gives back each saved file exactly, and redoing
// them gives the files again.
TEST_F(FlagCommandTest, EachCommandIsOneUndoStepThatRestoresTheSavedFile)
{
    auto a = place(kImage, 0, 0, 9);
    auto b = place(kImage, 1, 0, 9);
    auto shift = place(kShift, 2, 0, 9);
    Edit::EffectManager::setFilterEffect(*shift, Undo::effectAccess().findEffect(kBlur));
    auto control = place(kGroup, 0, 20, 29);
    auto target = place(kImage, 3, 0, 9);
    // effects[0] is the shift filter the object was placed with, which is what makes this
    // unchecked cast valid; effects[1] is the blur added above.
    auto& move = static_cast<ShiftFilter&>(*shift->effects[0]);
    // Gives x a movement that y lacks, so linking the two later has something visible to pass on.
    move.x.setMovement(Effect::MovementBase::find(u"ランダム移動"));
    move.x.resizeValues(2);
    // Selects the layer that the two layer toggles at the end of the list act on.
    scene().currentLayer = 1;
    scene().focusObject.reset();

    struct Step {
        const char* log;
        std::function<void()> run;
    };
    // The order matters, because each step must change the file the one before it left. The blur
    // can be enabled because the third step disabled it, clipping is set before the camera flag
    // clears it, and the settings given for y end up in x because the step before linked the two.
    const Step steps[] = {
        {"set group object num=2", [&] { select({a, b}); EditCommand::setGroup(); }},
        {"clear group object", [&] { select({b}); EditCommand::clearGroup(); }},
        {"set enable effect num=2 enable=0",
            [&] { select({a, shift}); EditCommand::setEnableObject(scene().selection.objects, false); }},
        {"set lock effect num=1 lock=1", [&] { EditCommand::setLockObject(std::vector{b}, true); }},
        {"set enable effect [ぼかし] layer=2 frame=0 enable=1",
            [&] { EditCommand::setEnableEffect(shift, shift->effects[1], true); }},
        {"set lock effect [画像ファイル] layer=0 frame=0 lock=1",
            [&] { EditCommand::setLockEffect(a, a->effects[0], true); }},
        {"set enable clipping layer=3 frame=0 enable=1",
            [&] { EditCommand::setEnableClippingObject(target, true); }},
        {"set enable camera layer=3 frame=0 enable=1", [&] { EditCommand::setEnableCameraObject(target, true); }},
        {"toggle move group layer=2 frame=0", [&] { EditCommand::toggleMovementGroup(shift, move.xy, move.x); }},
        {"set movement settings layer=2 frame=0", [&] { EditCommand::setMovementSettings(shift, move.y, {30.0}); }},
        {"", [&] { select({control, target}); EditCommand::adjustLayerRange(); }},
        {"", [&] { EditCommand::toggleLayerLock(); }},
        {"", [&] { EditCommand::toggleLayerHide(); }},
    };
    // Holds the file from before the first step, so 13 steps give 14 texts and undoing the last
    // one must return texts[12].
    std::vector<std::string> texts{saved()};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.log);
        const auto count = undo->history()->steps.size();
        FilesTest::LogCatcher log;
        step.run();
        // Read before saved() runs, so the count covers the command and not the saving.
        const auto lines = log.of("INFO");
        if (*step.log) {
            // Stops the test here if the count is wrong, since lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, step.log);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(undo->history()->steps.size(), count + 1);
        texts.push_back(saved());
        // A step that left the file unchanged would get through the undo walk without proving
        // anything. The index is valid because texts started with one entry.
        EXPECT_NE(texts.back(), texts[texts.size() - 2]);
    }
    // What the steps did, beyond the file.
    EXPECT_EQ(move.x.settings, (std::vector<double>{30.0}));
    // x was the item passed to the toggle, so its movement was copied to y.
    EXPECT_EQ(move.y.movement, move.x.movement);
    // The control sits on layer 0 and the target on layer 3.
    EXPECT_EQ(static_cast<GroupControl&>(*control->effects[0]).range.value, 3);
    EXPECT_FALSE(target->clipping);

    expectUndoRedoWalk(texts);
}

TEST_F(FlagCommandTest, LinkedMovementsAndTheSettingsDialog)
{
    auto shift = place(kShift, 0, 0, 9);
    auto& move = static_cast<ShiftFilter&>(*shift->effects[0]);
    // Movements are compared by address, so this pointer tells whether an item still has the
    // random movement.
    const auto* random = &Effect::MovementBase::find(u"ランダム移動");
    move.x.setMovement(*random);
    // Switching the link off (after on) copies nothing.
    EditCommand::toggleMovementGroup(shift, move.xy, move.y);
    EXPECT_TRUE(move.xy.grouped);
    EXPECT_NE(move.x.movement, random); // y's plain movement went to x
    // Made random again so that a copy from x to y on unlinking would show in the check below.
    move.x.setMovement(*random);
    EditCommand::toggleMovementGroup(shift, move.xy, move.x);
    EXPECT_FALSE(move.xy.grouped);
    EXPECT_NE(move.y.movement, random);

    std::u16string title, label;
    double shown = 0;
    bool accept = false;
    // Plays the number dialog. It notes what it was shown, writes 1e12 in either case and returns
    // accept, so the first call acts as a cancelled dialog and the second as a confirmed one.
    service->hooks.inputNumber = [&](const std::u16string& t, const std::u16string& l, double& value) {
        title = t;
        label = l;
        shown = value;
        value = 1e12;
        return accept;
    };
    const auto steps = undo->history()->steps.size();
    EditCommand::editMovementSettings(shift, move.x);
    EXPECT_EQ(title, u"ランダム移動");
    EXPECT_EQ(label, u"設定値");
    EXPECT_EQ(shown, 15.0);
    // A cancelled dialog adds no undo step, even though the hook has already written to value.
    EXPECT_EQ(undo->history()->steps.size(), steps);
    accept = true;
    EditCommand::editMovementSettings(shift, move.x);
    // The 1e12 from the hook is cut to 2147483647, the largest signed 32-bit integer, and stored
    // in a single undo step.
    EXPECT_EQ(move.x.settings, (std::vector<double>{2147483647.0}));
    EXPECT_EQ(undo->history()->steps.size(), steps + 1);
}

TEST_F(FlagCommandTest, ViewSwitchesGoToTheSettingsWithoutUndo)
{
    // Counts the requests for a new preview layout; of the five calls below just one makes such a
    // request.
    int redraws = 0;
    service->hooks.relayoutPreview = [&] { ++redraws; };
    const auto steps = undo->history()->steps.size();
    FilesTest::LogCatcher log;
    EditCommand::setGridXY(true);
    EditCommand::setCameraGrid(true);
    EditCommand::setCameraFreeView(false);
    EditCommand::setVisibleClippingObjectView(true);
    EditCommand::setVisibleLevelMeter(true);
    const std::vector<std::string> expected{"set xy grid enable=1", "set camera grid enable=1",
        "set camera free view enable=0", "set visible clipping object enable=1", "set visible level meter enable=0"};
    std::vector<std::string> texts;
    for (auto& line : log.of("INFO"))
        texts.push_back(line.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(redraws, 1);
    // The switches are kept in the user document as text and not in the project, which is why the
    // number of undo steps does not move.
    auto& user = System::Config::userDocument();
    EXPECT_EQ(user.getOrCreateValue("Render.video", "GridXY").text, "1");
    EXPECT_EQ(user.getOrCreateValue("Render.video", "CameraFreeView").text, "0");
    EXPECT_EQ(user.getOrCreateValue("Player", "VisibleLevelMeter").text, "0");
}

TEST_F(FlagCommandTest, EditAndGroupMenusGreyWhatCannotAct)
{
    auto a = place(kImage, 0, 0, 9);
    auto b = place(kImage, 1, 0, 9);
    scene().focusObject.reset();
    select({});
    RecordedMenu empty;
    // Both builders append to the same menu, so positions 0 to 4 are the edit entries and 5 and 6
    // the group entries.
    service->buildEditMenu(empty);
    service->buildGroupMenu(empty);
    EXPECT_EQ(empty.texts(), (std::vector<std::u16string>{u"切り取り", u"コピー", u"貼り付け", u"削除", u"複製",
                                 u"グループ化", u"グループ解除"}));
    EXPECT_EQ(empty.enabled(), (std::vector<bool>{false, false, false, false, false, false, false}));

    // Copy through the menu; paste stays available with nothing selected.
    select({a});
    // A split needs at least one frame on each side of the cut. The object covers 0 to 9: cutting
    // at 9 leaves 0 to 8 and 9 alone, cutting at 0 would leave nothing in front, and 10 is past
    // the end.
    for (auto [frame, splits] : {std::pair{0, false}, {1, true}, {9, true}, {10, false}}) {
        scene().cursorFrame = frame;
        EXPECT_EQ(EditCommand::canSplitObject(), splits) << frame;
    }
    RecordedMenu one;
    service->buildEditMenu(one);
    service->buildGroupMenu(one);
    // Paste is off because nothing has been copied yet, and grouping is off because one object is
    // not enough.
    EXPECT_EQ(one.enabled(), (std::vector<bool>{true, true, false, true, true, false, false}));
    one.choose(u"コピー");
    select({});
    RecordedMenu pasting;
    service->buildEditMenu(pasting);
    EXPECT_EQ(pasting.enabled(), (std::vector<bool>{false, false, true, false, false}));

    select({a, b});
    RecordedMenu two;
    service->buildGroupMenu(two);
    // Two objects can be grouped, but ungrouping stays off while neither has a group.
    EXPECT_EQ(two.enabled(), (std::vector<bool>{true, false}));
    two.choose(u"グループ化");
    EXPECT_TRUE(a->group && a->group == b->group);
    // With nothing selected the focus object decides whether ungrouping can act.
    select({});
    scene().focusObject = b;
    RecordedMenu focused;
    service->buildGroupMenu(focused);
    EXPECT_EQ(focused.enabled(), (std::vector<bool>{false, true}));
    focused.choose(u"グループ解除");
    // Ungrouping through the focus object takes out b alone; a keeps its group.
    EXPECT_FALSE(b->group);
    EXPECT_TRUE(a->group);
}

TEST_F(FlagCommandTest, SceneMenuAndInformation)
{
    RecordedMenu root;
    service->buildSceneMenu(scene(), root);
    EXPECT_EQ(root.texts(), (std::vector<std::u16string>{u"シーンを新規作成", u"シーンを削除", u"シーンを複製", u"-",
                                u"シーン名を変更", u"シーンの設定"}));
    // Deleting and duplicating are off for the root scene. The fourth value belongs to the
    // separator, which is never disabled.
    EXPECT_EQ(root.enabled(), (std::vector<bool>{true, false, false, true, true, true}));

    auto other = service->getProject().getOrCreateScene(1);
    other->width = 640;
    other->videoRate = 24;
    RecordedMenu menu;
    service->buildSceneMenu(*other, menu);
    EXPECT_EQ(menu.enabled(), (std::vector<bool>{true, true, true, true, true, true}));
    std::vector<Edit::EditService::SceneValues> shown;
    // Keeps a copy of the values the dialog opens with and returns false, as a cancelled dialog
    // would.
    service->hooks.sceneDialog = [&](const std::u16string&, Edit::EditService::SceneValues& values, bool) {
        shown.push_back(values);
        return false;
    };
    menu.choose(u"シーンの設定");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, other->name);
    EXPECT_EQ(shown[0].width, 640);
    EXPECT_EQ(shown[0].rate, 24);
    // A scene deleted while the menu was open is left alone.
    service->getProject().deleteScene(1);
    // Runs the action recorded earlier, now for a scene the project no longer has. The count
    // staying at 1 shows that the dialog hook was not called again.
    menu.choose(u"シーンの設定");
    EXPECT_EQ(shown.size(), 1u);

    std::u16string tip;
    service->hooks.showToolTip = [&](const std::u16string& text) { tip = text; };
    Edit::Scene::showInfo(scene());
    EXPECT_EQ(tip, scene().infoText());
}

TEST_F(FlagCommandTest, DroppedMovieAdaptsTheSceneWithoutUndo)
{
    Undo::effectAccess().getInputEffectName = [](std::u16string_view path) -> std::u16string {
        return path.ends_with(u".mp4") ? u"動画ファイル" : kSound;
    };
    service->hooks.probeMedia = [](const std::u16string& path) -> std::optional<Edit::EditService::MediaInfo> {
        if (path.ends_with(u"bad.mp4"))
            return std::nullopt;
        if (path.find(u"blank") != path.npos) // a header that leaves the numbers out
            return Edit::EditService::MediaInfo{true, true, 0, 0, 0, 0, 0};
        // After the two flags come width, height, video rate, video scale and audio rate; 30000
        // over 1001 is about 29.97 frames per second.
        return Edit::EditService::MediaInfo{true, true, 1280, 720, 30000, 1001, 48000};
    };
    const auto steps = undo->history()->steps.size();
    const int width = scene().width;
    // The probe would report a width of 1280 for this sound too, so the unchanged scene shows that
    // the kind of input effect is checked. The second file counts as a movie, but its probe fails.
    service->updateSceneSetting(u"/x/voice.wav");
    service->updateSceneSetting(u"/x/bad.mp4");
    EXPECT_EQ(scene().width, width);
    // Created after the two calls without effect, so the single line expected below belongs to
    // clip.mp4.
    FilesTest::LogCatcher log;
    service->updateSceneSetting(u"/x/clip.mp4");
    EXPECT_EQ(scene().width, 1280);
    EXPECT_EQ(scene().height, 720);
    EXPECT_EQ(scene().videoRate, 30000);
    EXPECT_EQ(scene().videoScale, 1001);
    EXPECT_EQ(scene().audioRate, 48000);
    ASSERT_EQ(log.of("INFO").size(), 1u);
    EXPECT_EQ(log.of("INFO")[0].text, "update scnene setting");
    EXPECT_EQ(undo->history()->steps.size(), steps);

    // Numbers a reader leaves at zero keep the scene's own: the project must still load.
    service->updateSceneSetting(u"/x/blank.mp4");
    EXPECT_EQ(scene().width, 1280);
    EXPECT_EQ(scene().videoScale, 1001);
    EXPECT_EQ(scene().audioRate, 48000);
    ASSERT_TRUE(service->createSceneFromFile(u"/x/blank.wav"));
    // The scene made from the sound gets a width of 32 and a rate of 1, so the zeros from the
    // probe do not reach it.
    EXPECT_EQ(scene().width, 32);
    EXPECT_EQ(scene().videoRate, 1);
    EXPECT_EQ(scene().audioRate, 48000);
}

} // namespace

namespace {

// The panes each command asks to refresh: the settings window rebuilds its blocks only
// where an effect chain or an object flag changed, and only refreshes its state otherwise.
TEST_F(FlagCommandTest, EachCommandRefreshesItsOwnPanes)
{
    auto a = place(kImage, 0, 0, 9);
    auto b = place(kImage, 1, 0, 9);
    auto control = place(kGroup, 0, 20, 29);
    auto shift = place(kShift, 2, 0, 9);
    auto& move = static_cast<ShiftFilter&>(*shift->effects[0]);
    // Each hook appends its own word, so the string holds the refreshes in the order they came,
    // and a repeated one would show up twice.
    std::string seen;
    ObjectRef timeTarget;
    service->hooks.refreshSetting = [&] { seen += "setting "; };
    service->hooks.refreshSettingState = [&] { seen += "state "; };
    service->hooks.refreshTimeSetting = [&](const ObjectRef& o) {
        seen += "time ";
        timeTarget = o;
    };
    service->hooks.refreshColorSetting = [&] { seen += "colour "; };
    service->hooks.refreshTextSetting = [&] { seen += "text "; };
    struct Case {
        const char* refreshes;
        ObjectRef changed;
        std::function<void()> run;
    };
    // The second field is the object the time pane is told about. Commands called for one object
    // pass that object; those working on a list, the selection, a layer or a view setting pass
    // none.
    const Case cases[] = {
        {"", nullptr, [&] { select({a, b}); EditCommand::setGroup(); }},
        {"state time colour ", nullptr, [&] { EditCommand::setEnableObject(std::vector{a}, false); }},
        {"state time colour ", nullptr, [&] { EditCommand::setLockObject(std::vector{a}, true); }},
        {"state time colour ", a, [&] { EditCommand::setEnableEffect(a, a->effects[1], false); }},
        {"state time colour ", a, [&] { EditCommand::setLockEffect(a, a->effects[1], false); }},
        {"setting time colour text ", b, [&] { EditCommand::setEnableCameraObject(b, false); }},
        {"setting time colour text ", b, [&] { EditCommand::setEnableClippingObject(b, true); }},
        {"setting time ", shift, [&] { EditCommand::setMovementSettings(shift, move.x, {}); }},
        {"setting time colour text ", shift, [&] { EditCommand::toggleMovementGroup(shift, move.xy, move.x); }},
        {"time ", nullptr, [&] { EditCommand::toggleLayerHide(); }},
        {"time ", nullptr, [&] { EditCommand::setCameraGrid(true); }},
        {"state time colour ", nullptr, [&] { select({control, shift}); EditCommand::adjustLayerRange(); }},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(row++);
        seen.clear();
        // Set to a real object before each run, so a row that expects null passes only if the hook
        // was really called with null.
        timeTarget = a;
        c.run();
        EXPECT_EQ(seen, c.refreshes);
        // With no refresh the hook never ran and timeTarget still holds a, so there is nothing to
        // compare. Each row that does refresh includes the time pane.
        if (!seen.empty()) {
            EXPECT_EQ(timeTarget, c.changed);
        }
    }
}

} // namespace
