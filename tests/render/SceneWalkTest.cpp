// The scene walk with test effects: which tasks a frame queues, in which order, with which
// scopes, and what the preparation calls see.
#include "render/RenderTestSupport.h"

#include <algorithm>
#include <thread>

#include "system/Log.h"

namespace {

using namespace RenderTest;
using Render::RenderSection;
using Strings = std::vector<std::string>;

// The args keep a bare pointer to the scene, so the builder that owns it has to outlive the walk.
// Fields not set here keep their defaults; tests that need nested or lastLayer set them on the
// returned copy.
Render::VideoWalkArgs at(Edit::Scene& scene, int32_t frame)
{
    Render::VideoWalkArgs args;
    args.scene = &scene;
    args.frame = frame;
    return args;
}

class SceneWalkTest : public ::testing::Test {
protected:
    // The call log is one shared object, so entries left by an earlier test are dropped here; they
    // would otherwise turn up in the exact comparisons of take().
    void SetUp() override { CallLog::get().take(); }
    RecordingVideoWorker worker;
};

TEST_F(SceneWalkTest, GroupScopeCoversItsRangeAndCarriesItsFilters)
{
    SceneBuilder b;
    // Range 2 on layer 0 covers layers 1 and 2, so a and b are inside the group and c on layer 3
    // is the first object outside it.
    auto group = b.add(0, 0, 99, {control(u"グループ制御", "g", 2), filter("g.blur")});
    b.add(1, 0, 99, {input("a"), output("a.out")});
    b.add(2, 0, 99, {input("b"), output("b.out")});
    b.add(3, 0, 99, {input("c"), output("c.out")});
    Render::SceneWalk::video(worker, at(b.build(), 10));

    EXPECT_EQ(worker.order(), (Strings{"start", "control:g", "object:a", "object:b", "object:c", "end"}));
    const auto& control = worker.find("control:g");
    // An assertion that stops the test, because the next line reads through this pointer.
    ASSERT_TRUE(control.section.openingScope);
    EXPECT_EQ(control.section.openingScope->object, group);
    // A control does not stand inside the scope it opens; only the objects after it get it as
    // their groupScope.
    EXPECT_FALSE(control.section.groupScope);

    const auto& a = worker.find("object:a");
    // The object's own effects come first, then the group's, which is the order the chain is
    // listed in.
    EXPECT_EQ(listTags(a.section), (Strings{"a", "g"}));
    EXPECT_EQ(a.section.state.group, group);
    // The object task shares the scope the control task fills.
    EXPECT_EQ(a.section.groupScope, control.section.openingScope);
    EXPECT_EQ(worker.find("object:b").section.groupScope, control.section.openingScope);
    const auto& c = worker.find("object:c");
    EXPECT_EQ(listTags(c.section), (Strings{"c"}));
    EXPECT_FALSE(c.section.state.group);
    EXPECT_FALSE(c.section.groupScope);
    // The walk's preparation calls: the group's filters prepare for every object they filter.
    EXPECT_EQ(CallLog::get().take(), (Strings{"pre g L0 F10", "pre a L1 F10", "pre g.blur L1 F10", "pre b L2 F10",
                                         "pre g.blur L2 F10", "pre c L3 F10"}));
}

TEST_F(SceneWalkTest, NestedGroupsChainInnermostFirst)
{
    SceneBuilder b;
    // Range 0 sets no end: this group still covers layer 4. The inner group's range 1 covers layer
    // 3 alone.
    b.add(0, 0, 99, {control(u"グループ制御", "outer", 0), filter("outer.f")});
    b.add(1, 0, 99, {control(u"グループ制御", "plain", 0)});
    b.add(2, 0, 99, {control(u"グループ制御", "inner", 1), filter("inner.f")});
    b.add(3, 0, 99, {input("a"), output("a.out")});
    b.add(4, 0, 99, {input("b"), output("b.out")});
    Render::SceneWalk::video(worker, at(b.build(), 0));

    // The group without filters is no part of the chain; the inner scope ends after layer 3.
    EXPECT_EQ(listTags(worker.find("object:a").section), (Strings{"a", "inner", "outer"}));
    EXPECT_EQ(listTags(worker.find("object:b").section), (Strings{"b", "outer"}));
    // The scope is that of the innermost open group, with or without filters. For b that is the
    // plain group on layer 1, though the filter list above passes it over and names only outer.
    EXPECT_EQ(worker.find("object:b").section.groupScope->object->layer, 1);
}

TEST_F(SceneWalkTest, HiddenAndEmptyLayersCloseNoScope)
{
    SceneBuilder b;
    // The range counts layers, not objects met. Range 1 ends with layer 1, so d on layer 4 is
    // outside although it is the first object queued after the control.
    b.add(0, 0, 99, {control(u"グループ制御", "g", 1)});
    b.add(1, 50, 99, {input("late"), output("late.out")}); // not active at frame 10
    b.add(2, 0, 99, {input("hidden"), output("hidden.out")});
    b.add(4, 0, 99, {input("d"), output("d.out")});
    Edit::Scene& scene = b.build();
    scene.getLayerEntry(2).layer->hide = true;
    Render::SceneWalk::video(worker, at(scene, 10));
    EXPECT_EQ(worker.order(), (Strings{"start", "control:g", "object:d", "end"}));
    EXPECT_FALSE(worker.find("object:d").section.groupScope);
}

TEST_F(SceneWalkTest, CameraScopeQueuesByDepthAfterItsFirstPass)
{
    SceneBuilder b;
    // With range 0 the camera covers all the layers below, so its second pass is due only when the
    // walk has seen layer 6.
    auto camera = b.add(0, 0, 99, {control(u"カメラ制御", "cam", 0)});
    auto nearOut = output("near.out");
    nearOut->viewZ = 100;
    auto farOut = output("far.out");
    farOut->viewZ = 500;
    auto glassOut = output("glass.out");
    glassOut->viewZ = 2000;
    // An opacity below 1 makes the object translucent: its key is 2000 - 10000 = -8000, which puts
    // it behind far (500) and near (100) in the queue despite the greatest depth.
    glassOut->viewOpacity = 0.5f;
    // The layers run near, glass, far, while the expected queue runs far, near, glass; a walk that
    // did not sort by depth would fail here.
    b.add(1, 0, 99, {input("near"), nearOut});
    b.add(2, 0, 99, {input("glass"), glassOut});
    b.add(3, 0, 99, {input("far"), farOut});
    auto flat = b.add(4, 0, 99, {input("flat"), output("flat.out")});
    // Without its camera flag the object is not part of the 3-D drawing, so it waits until after
    // the second pass.
    flat->camera = false;
    // This object keeps the same camera flag as near and far; the kind of its output effect alone
    // makes it a plain one.
    b.add(5, 0, 99, {input("basic"), output("basic.out", 1, u"基本出力")});
    auto clipped = b.add(6, 0, 99, {input("clip"), output("clip.out")});
    clipped->clipping = true;
    Render::SceneWalk::video(worker, at(b.build(), 0));

    // The clipped object goes at once; then the 3-D objects by falling depth key (the
    // translucent one 10000 lower), the camera's second pass, and the plain ones in walk order.
    EXPECT_EQ(worker.order(), (Strings{"start", "control:cam", "clipBegin", "object:clip", "object:far",
                                  "object:near", "object:glass", "control:cam", "object:flat", "object:basic",
                                  "clipComposite", "end"}));
    // Both passes are recorded under the name control:cam, so they are told apart by position: 1
    // is right after start, 7 follows clipBegin and the four objects drawn before it.
    const auto& first = worker.tasks[1].section;
    const auto& second = worker.tasks[7].section;
    // The first pass opens the scope but does not yet have the camera in its state; the second has
    // the camera and refers back to the scope that the first one opened.
    EXPECT_FALSE(first.state.camera);
    EXPECT_TRUE(first.cameraFirstPass);
    EXPECT_EQ(second.state.camera, camera);
    EXPECT_EQ(second.cameraScope, first.openingScope);
    // The second pass is queued after layer 6 was walked, yet it must carry the control's own
    // layer, not the last one visited.
    EXPECT_EQ(second.layer, 0);
    EXPECT_EQ(worker.find("object:far").section.cameraScope, first.openingScope);
    EXPECT_FALSE(worker.find("object:flat").section.state.camera);
    EXPECT_FALSE(worker.find("object:basic").section.cameraScope);
    // The first-pass mark belongs to the control's task and must not leak into tasks queued later.
    EXPECT_FALSE(worker.find("clipComposite").section.cameraFirstPass);
}

TEST_F(SceneWalkTest, TimeControlRemapsItsRangeOnly)
{
    SceneBuilder b;
    auto time = control(u"時間制御(オブジェクト)", "t", 2);
    // Frame 10 becomes 10 + 5 = 15 for layers 1 and 2, the control's range of 2; layer 3 is back
    // at frame 10.
    time->timeShift = 5;
    b.add(0, 0, 99, {time});
    b.add(1, 0, 99, {input("a"), output("a.out")});
    b.add(2, 0, 99, {input("b"), output("b.out")});
    b.add(3, 0, 99, {input("c"), output("c.out")});
    Render::SceneWalk::video(worker, at(b.build(), 10));

    // The time control is prepared but queues no task of its own: its whole effect is on the frame
    // the walk hands to the objects in its range.
    EXPECT_EQ(worker.order(), (Strings{"start", "object:a", "object:b", "object:c", "end"}));
    EXPECT_EQ(CallLog::get().take(), (Strings{"pre t L0 F10", "pre a L1 F15", "pre b L2 F15", "pre c L3 F10"}));
    // The object starts at frame 0, so its elapsed time is the shifted frame, 15 - 0.
    EXPECT_EQ(worker.find("object:a").section.sectionTime.elapsed, 15);
    EXPECT_EQ(worker.find("object:c").section.time, 10);
}

TEST_F(SceneWalkTest, ClippingRunClosesBeyondTheFirstPlainObject)
{
    SceneBuilder b;
    b.add(0, 0, 99, {input("bg"), output("bg.out")});
    b.add(1, 0, 99, {input("shape"), output("shape.out")})->clipping = true;
    // The first object without the flag still belongs to the run, as the picture that the shape
    // cuts. The composite therefore comes after img and before the next object.
    b.add(2, 0, 99, {input("img"), output("img.out")});
    b.add(3, 0, 99, {input("after"), output("after.out")});
    Render::SceneWalk::video(worker, at(b.build(), 0));

    EXPECT_EQ(worker.order(), (Strings{"start", "object:bg", "clipBegin", "object:shape", "object:img",
                                  "clipComposite", "object:after", "end"}));
    // Only the object that opens the run carries clipFirst.
    EXPECT_TRUE(worker.find("object:shape").section.clipFirst);
    EXPECT_FALSE(worker.find("object:img").section.clipFirst);
}

TEST_F(SceneWalkTest, LayerOffsetGivesTheObjectALayerMatrix)
{
    SceneBuilder b;
    b.add(0, 0, 99, {input("still"), output("still.out")});
    b.add(1, 0, 99, {input("moved"), output("moved.out")});
    Edit::Scene& scene = b.build();
    scene.getLayerEntry(1).layer->x = 10;
    scene.getLayerEntry(1).layer->y = 20;
    Render::SceneWalk::video(worker, at(scene, 0));
    // A layer without an offset gets no matrix at all, not an identity matrix.
    EXPECT_FALSE(worker.find("object:still").section.state.layerMatrix);
    const auto& matrix = worker.find("object:moved").section.state.layerMatrix;
    ASSERT_TRUE(matrix);
    // Offsets are scaled to a space from -1 to 1, two units across the frame: x is 10 * 2 / 1920
    // and y is 20 * 2 / 1080, negated because y points the other way there.
    EXPECT_FLOAT_EQ(matrix->matrix[12], 20.0f / 1920);
    EXPECT_FLOAT_EQ(matrix->matrix[13], -40.0f / 1080);
    EXPECT_FLOAT_EQ(matrix->matrix[15], 1.0f);
}

TEST_F(SceneWalkTest, AFailingEffectSkipsOnlyItsObject)
{
    SceneBuilder b;
    auto broken = input("broken");
    broken->throwIn = "pre";
    auto brokenControl = control(u"部分フィルタ", "part", 0);
    // The failing control has range 0, so fine lies below it; its failure must not take that
    // object out of the frame.
    brokenControl->throwIn = "pre";
    b.add(0, 0, 99, {broken, output("broken.out")});
    b.add(1, 0, 99, {brokenControl});
    b.add(2, 0, 99, {input("fine"), output("fine.out")});
    Edit::Scene& scene = b.build();
    std::vector<std::string> errors;
    // The sink holds a reference to the local errors, so it has to be reset before this test
    // returns; a later log call would otherwise write to a dead vector.
    System::Log::setSink([&](const System::Log::Type& type, const char*, const char* text) {
        if (type.level >= System::Log::ERROR.level)
            errors.push_back(text);
    });
    Render::SceneWalk::video(worker, at(scene, 0));
    EXPECT_EQ(worker.order(), (Strings{"start", "object:fine", "end"}));
    // The second walk repeats the same two failures, which is what separates "logged each time"
    // from "posted once".
    Render::SceneWalk::video(worker, at(scene, 1));
    System::Log::setSink({});

    // Every failure is logged; each text is handed to the main thread (here: no window
    // takes it) only the first time.
    const auto count = [&](const std::string& text) { return std::count(errors.begin(), errors.end(), text); };
    EXPECT_EQ(count("[RenderVideoWorker] exception.\nbroken failed"), 2);
    EXPECT_EQ(count("[RenderVideoWorker] exception.\npart failed"), 2);
    // Two walks with two failures give four log entries but only two different texts. Each text is
    // posted on its first failure alone, so there are two failed posts, not four.
    EXPECT_EQ(count("event command not posted. (5)"), 2);
}

TEST_F(SceneWalkTest, RecursionIsRefusedPerKeyAndThread)
{
    SceneBuilder b;
    b.add(0, 0, 99, {input("a"), output("a.out")});
    Edit::Scene& scene = b.build();
    // Taking the key by hand puts the test in the position of a walk already under way on this
    // thread, so the walk below meets its own scene again.
    ASSERT_TRUE(worker.enterScene(scene.id));
    Render::SceneWalk::video(worker, at(scene, 0));
    // The start task is queued before the key is asked for; a refused walk then stops without an
    // end task.
    EXPECT_EQ(worker.order(), (Strings{"start"}));

    // The nested key of the same scene is another key.
    worker.tasks.clear();
    auto nested = at(scene, 0);
    nested.nested = true;
    Render::SceneWalk::video(worker, nested);
    EXPECT_EQ(worker.order(), (Strings{"start", "object:a", "end"}));
    // The one key left is the one the test took by hand.
    EXPECT_EQ(worker.sceneKeyCount(), 1u); // the walk gave its key back

    // Another thread walks the same scene without meeting this thread's key.
    bool entered = false;
    std::thread other([&] { entered = worker.enterScene(scene.id); });
    // The join comes before entered is read, so the other thread's write is complete and visible.
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(SceneWalkTest, LastLayerAndEmptyScenes)
{
    SceneBuilder b;
    b.add(0, 0, 99, {input("a"), output("a.out")});
    b.add(3, 0, 99, {input("b"), output("b.out")});
    Edit::Scene& scene = b.build();
    auto args = at(scene, 0);
    args.lastLayer = 2;
    Render::SceneWalk::video(worker, args);
    EXPECT_EQ(worker.order(), (Strings{"start", "object:a", "end"}));
    worker.tasks.clear();
    // -1 lies below layer 0 and so admits no layer; it does not mean "no limit". The start and end
    // tasks are queued all the same.
    args.lastLayer = -1;
    Render::SceneWalk::video(worker, args);
    EXPECT_EQ(worker.order(), (Strings{"start", "end"}));
}

TEST(AudioWalkTest, VolumeGroupChainAndSampleOffsets)
{
    SceneBuilder b;
    // 30000 / 1001 frames a second at 48000 samples a second is 1601.6 samples a frame, so frames
    // do not all have the same whole number of samples.
    b.scene->videoRate = 30000;
    b.scene->videoScale = 1001;
    auto group = b.add(0, 0, 99, {control(u"グループ制御(音声)", "ga", 0, 2), filter("ga.f", 2)});
    b.add(1, 10, 99, {input("voice", 2), output("voice.out", 2)});
    b.add(2, 0, 99, {input("music", 3), output("music.out", 3)});
    b.add(3, 0, 99, {input("picture", 1), output("picture.out", 1)});
    Edit::Scene& scene = b.build();
    scene.getLayerEntry(1).layer->volume = 50;
    scene.getLayerEntry(1).layer->balance = 50;
    RecordingAudioWorker worker;
    Media::AudioBuffer out;
    Render::SceneWalk::audio(worker, scene, 29, &out);

    // Frame 29 starts at sample 46446 (46446.4 cut) and frame 30 at 48048, so the frame's size is
    // the difference, 1602, and no sample is lost or repeated between frames.
    EXPECT_EQ(worker.sized, 1602);
    // The picture has type 1, video only, and gets no task here; music has type 3, both kinds, and
    // does.
    ASSERT_EQ(worker.tasks.size(), 4u);
    EXPECT_EQ(worker.tasks[1].kind, "control");
    EXPECT_EQ(worker.tasks[1].section.openingScope->object, group);
    const auto& voice = worker.tasks[2].section;
    EXPECT_EQ(listTags(voice), (Strings{"voice", "ga"}));
    EXPECT_EQ(voice.groupAudio, group);
    ASSERT_TRUE(voice.volume);
    // Volume 50 gives 0.5 on both sides; balance 50 then halves the left one to 0.25 and leaves
    // the right at 0.5.
    EXPECT_FLOAT_EQ(voice.volume->left, 0.25f);
    EXPECT_FLOAT_EQ(voice.volume->right, 0.5f);
    EXPECT_EQ(voice.sampleStart, 46446);
    // The object starts at frame 10, which is sample 10 * 1601.6 = 16016; the offset is counted
    // from there.
    EXPECT_EQ(voice.objectSampleOffset, 46446 - 16016);
    EXPECT_EQ(voice.output, &out);
    // A layer with untouched settings gets no volume entry, rather than one of 1 and 1.
    EXPECT_FALSE(worker.tasks[3].section.volume);
}

} // namespace
