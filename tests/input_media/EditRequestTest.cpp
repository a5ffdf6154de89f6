// The media inputs inside the program's editing: the "YUVの設定" choices as undoable edits
// of the focused object, the "FixedMovieTimeRange" setting, and the scene input fitting its
// object to the scene it shows.
#include <gtest/gtest.h>

#include <memory>

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/EffectBinding.h"
#include "edit/Scene.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemYUV.h"
#include "effect/InfoToolTip.h"
#include "effect/MovementBase.h"
#include "effect/object/MovieLoad.h"
#include "effect/object/SceneLoad.h"
#include "system/EventService.h"
#include "system/FilesTestSupport.h"
#include "undo/UndoService.h"

namespace {

using Effect::EffectRequest;

// The drawing that follows a movie input in its object.
struct Drawing : Effect::EffectBase {
    Drawing() : EffectBase(u"描画", kOutput, kVideo) {}
    // The struct adds no state of its own, so a newly made Drawing serves as the copy.
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<Drawing>(); }
};

// Each test runs against real event, undo and edit services, with scene standing for the edit
// service's current scene. SetUp acquires them in that order and TearDown releases them in
// reverse.
class EditRequestTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        document = System::Config::acquireUserDocument();
        Event::EventService::acquire();
        Undo::UndoService::acquire();
        Edit::bindEffectFramework();
        Edit::EditService::acquire();
        service = Edit::EditService::get();
        scene = service->getCurrentScene();
        // The rate is videoRate over videoScale, here 30 / 1, so the 300 frames 0 to 299 last
        // exactly ten seconds.
        scene->videoRate = 30;
        scene->videoScale = 1;
    }
    void TearDown() override
    {
        // The scene reference came from the edit service, so it is dropped before that service is
        // released. The document outlives the three services.
        scene.reset();
        Edit::EditService::release();
        Undo::UndoService::release();
        Event::EventService::release();
        document.reset();
        FolderTest::TearDown();
    }

    // A movie object whose media (10 s of YUY2 or YC48 frames at 30 fps) is already read.
    std::shared_ptr<Effect::MovieLoad> addMovie(int32_t layer, bool yc48 = false)
    {
        auto movie = std::make_shared<Effect::MovieLoad>();
        movie->mediaLength = 10;
        movie->frameRate = 30;
        movie->hasVideo = true;
        movie->isYUY2 = !yc48;
        movie->isYC48 = yc48;
        // Stamping the current generation marks the hand-filled fields as up to date. No path is
        // set on the movie, so a stale stamp would send it looking for a file that does not exist.
        movie->infoGeneration = Cache::CacheService::getMediaGeneration();
        // Both ends are inclusive: frames 0 to 299 are 300 frames, the media's ten seconds at 30
        // fps.
        auto object = scene->createObject(layer, 0, 299);
        object->effects.push_back(movie);
        object->effects.push_back(std::make_shared<Drawing>());
        scene->rebuild();
        // Kept in the order of the calls, so objects[0] belongs to the first movie a test adds,
        // whatever its layer.
        objects.push_back(object);
        return movie;
    }

    std::shared_ptr<System::IniFile> document;
    // Borrowed from the service's get(), not owned; valid only between SetUp and TearDown.
    Edit::EditService* service = nullptr;
    Edit::SceneRef scene;
    std::vector<Edit::ObjectRef> objects;
};

// A choice takes effect only while the movie's object has the focus, and each choice becomes an
// undo step of its own.
TEST_F(EditRequestTest, YuvChoicesAreUndoableEditsOfTheFocusedObject)
{
    // The menu puts its automatic entry in front of these names, so two names give three entries
    // and choice 2 is BT.709.
    Effect::EffectItemYUV::setColorSpaceNames({u"BT.601", u"BT.709"});
    auto movie = addMovie(0);
    auto other = addMovie(1);
    scene->focusObject = objects[1];
    EXPECT_FALSE(movie->chooseYuvColorSpace(2)) << "not the focused object's effect";
    EXPECT_EQ(movie->yuvItem.colorSpace, 0);

    scene->focusObject = objects[0];
    EXPECT_TRUE(movie->offersYuvSetting());
    EXPECT_TRUE(movie->chooseYuvColorSpace(2));
    EXPECT_TRUE(movie->chooseYuvRange(1));
    EXPECT_EQ(movie->yuvItem.colorSpace, 2);
    EXPECT_EQ(movie->yuvItem.range, 1);
    const auto menu = movie->getYuvMenu();
    ASSERT_EQ(menu.colorSpaces.size(), 3u);
    EXPECT_EQ(menu.colorSpaces[0].text, u"自動");
    EXPECT_EQ(menu.colorSpaces[2].text, u"BT.709");
    EXPECT_TRUE(menu.colorSpaces[2].checked);
    ASSERT_EQ(menu.ranges.size(), 2u);
    EXPECT_TRUE(menu.ranges[1].checked);

    // Steps come back in reverse order: the first undo takes back the range, the second the colour
    // space chosen before it.
    Undo::UndoService::get()->undo();
    EXPECT_EQ(movie->yuvItem.range, 0);
    Undo::UndoService::get()->undo();
    EXPECT_EQ(movie->yuvItem.colorSpace, 0);

    // YC48 has no range to choose.
    auto yc48 = addMovie(2, true);
    const auto greyed = yc48->getYuvMenu();
    EXPECT_FALSE(greyed.rangeEnabled);
    EXPECT_TRUE(greyed.ranges.empty());
    (void)other;
}

TEST_F(EditRequestTest, TheInformationRequestShowsTheProgramsTooltip)
{
    std::u16string shown;
    // The sink holds a reference to the local string, so it has to be replaced before the test
    // returns; the last statement does that.
    Effect::InfoToolTip::setSink([&](const std::u16string& text) { shown = text; });
    Effect::MovieLoad movie;
    EffectRequest request;
    request.code = EffectRequest::kMediaInformation;
    EXPECT_FALSE(movie.onRequest(request)) << "no file, no tooltip";
    EXPECT_TRUE(shown.empty());
    // With a path set the request counts as handled, even though the file cannot be opened.
    movie.fileItem->setFilePath(u"/nowhere/missing.avi");
    EXPECT_TRUE(movie.onRequest(request));
    EXPECT_EQ(shown, u"/nowhere/missing.avi") << "a file that cannot be opened shows its path alone";
    Effect::InfoToolTip::setSink({});
}

// The same drag is reported twice, once with the setting on and once with it off. Only the second
// call may change the playback range.
TEST_F(EditRequestTest, FixedMovieTimeRangeKeepsTheRangeOnEdgeDrags)
{
    auto movie = addMovie(0);
    Edit::Object& object = *objects[0];
    // The request is sent after the edge has moved: the object already has its new end, and the
    // argument carries the old one.
    object.end = 149; // dragged from 299
    EffectRequest request;
    request.code = EffectRequest::kEndMoved;
    request.object = &object;
    request.effect = movie;
    request.argument = 299;

    service->fixedMovieTimeRange = 1;
    EXPECT_FALSE(movie->onRequest(request));
    EXPECT_DOUBLE_EQ(movie->getPlayRange().end, 10.0);

    // With the setting off the range follows the edge: 150 of the 300 frames remain, 150 / 30 = 5
    // seconds. The object's own end stays where the drag put it.
    service->fixedMovieTimeRange = 0;
    EXPECT_TRUE(movie->onRequest(request));
    EXPECT_NEAR(movie->getPlayRange().end, 5.0, 1e-9);
    EXPECT_EQ(object.end, 149);
}

TEST_F(EditRequestTest, ASceneObjectTakesTheLengthAndNameOfItsScene)
{
    auto nested = service->getProject().getOrCreateScene(1);
    nested->videoRate = 30;
    nested->videoScale = 1;
    // The last frame is inclusive, so the nested scene is 300 frames long, against the 10 frames
    // the object starts with.
    nested->lastFrame = 299;
    nested->setName(u"入れ子");

    auto input = std::make_shared<Effect::SceneLoad>();
    auto object = scene->createObject(0, 0, 9);
    object->effects.push_back(input);
    scene->rebuild();
    EffectRequest request;
    request.code = EffectRequest::kItemChanged;
    request.object = object.get();
    request.effect = input;
    // The argument is the address of the changed item. Casting to EffectItem* first matters: the
    // address of a base part can differ from that of the derived object, and an integer carries no
    // type to correct it later.
    request.argument = reinterpret_cast<intptr_t>(static_cast<Effect::EffectItem*>(input->sceneItem));

    // A number without a scene is refused, and the object keeps its ten frames.
    input->sceneItem->value = 5; // no such scene
    EXPECT_FALSE(input->onRequest(request));
    EXPECT_EQ(object->end, 9);

    input->sceneItem->value = 1;
    EXPECT_TRUE(input->onRequest(request));
    EXPECT_EQ(object->end - object->start + 1, 300);
    EXPECT_EQ(input->getDisplayName(), u"入れ子");
    EXPECT_EQ(input->getFilePath(), u"*1");

    // Half speed stretches it to twice the scene.
    input->speedItem->setValue(0, 50);
    // The request now names the speed item, since a change of speed refits the object too: 300
    // frames at 50 percent need 300 / 0.5 = 600.
    request.argument = reinterpret_cast<intptr_t>(static_cast<Effect::EffectItem*>(input->speedItem));
    EXPECT_TRUE(input->onRequest(request));
    EXPECT_EQ(object->end - object->start + 1, 600);
}

} // namespace
