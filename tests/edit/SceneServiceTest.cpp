// The edit service's scene and project operations as the dialogs drive them: what is
// asked, what a cancel leaves alone and which scene the panes are told about.
#include "EditTestSupport.h"

namespace {

using namespace EditTest;

// Collects in changed the scene ids announced by kSceneChanged and in asked the texts put to the
// user. Because answer starts out false, a question is refused until a test sets it to true.
class SceneServiceTest : public EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        Event::EventService::get()->addListener<Event::kSceneChanged>(this, [this](int id) { changed.push_back(id); });
        service->hooks.askOkCancel = [this](const std::u16string& text) {
            asked.push_back(text);
            return answer;
        };
    }
    void TearDown() override
    {
        // The listener captures this, so it is removed under the same key before the fixture goes
        // away; a later event would otherwise call into a dead object.
        Event::EventService::get()->removeListeners(this);
        EditServiceTest::TearDown();
    }
    std::vector<int> changed;
    std::vector<std::u16string> asked;
    bool answer = false;
};

TEST_F(SceneServiceTest, DeletingAsksOnlyForAFilledCurrentSceneAndCancelKeepsIt)
{
    auto& project = service->getProject();
    project.getOrCreateScene(1);
    project.getOrCreateScene(2);
    service->updateScene(1);

    // A non-zero lastFrame makes the current scene count as filled. Scene 2 is empty and not
    // current, yet it is asked about too, with the plain wording; scene 1 gets the wording for the
    // current scene.
    service->getCurrentScene()->lastFrame = 10;
    service->deleteScene(2);
    service->deleteScene(1);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"シーンを削除しますか？", u"現在のシーンを削除しますか？"}));
    EXPECT_TRUE(project.getScene(1) && project.getScene(2));

    answer = true;
    changed.clear();
    // Deleting another scene still announces the current one, so changed holds 1 and not 2.
    service->deleteScene(2);
    EXPECT_FALSE(project.getScene(2));
    EXPECT_EQ(changed, std::vector<int>{1});

    // With lastFrame back at 0 the current scene goes without a question. Scene 0 then becomes
    // current and is the one announced.
    service->getCurrentScene()->lastFrame = 0;
    asked.clear();
    changed.clear();
    service->deleteScene(1);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(project.getScene(1));
    EXPECT_EQ(service->getCurrentScene()->id, 0);
    EXPECT_EQ(changed, std::vector<int>{0});
}

TEST_F(SceneServiceTest, SceneDialogsChangeNothingOnCancel)
{
    bool ok = false;
    // Both hooks fill in their values before returning ok, so a cancel has to discard data that
    // has already been written.
    service->hooks.sceneDialog = [&](const std::u16string&, Edit::EditService::SceneValues& values, bool withName) {
        EXPECT_TRUE(withName);
        values.name = u"new";
        values.width = 320;
        return ok;
    };
    service->hooks.inputString = [&](const std::u16string& title, std::u16string& text) {
        EXPECT_EQ(title, u"シーン名を変更");
        text = u"renamed";
        return ok;
    };
    EXPECT_FALSE(service->newScene());
    service->renameScene(0);
    service->settingScene(0, {u"x", 1, 1, 1, 1, 1});
    EXPECT_EQ(service->getProject().scenes.size(), 1u);
    EXPECT_TRUE(changed.empty());

    ok = true;
    // Ids 0 and 2 are now taken, so the new scene fills the gap at 1.
    service->getProject().getOrCreateScene(2);
    ASSERT_TRUE(service->newScene());
    EXPECT_EQ(service->getCurrentScene()->id, 1); // the smallest free id
    EXPECT_EQ(service->getCurrentScene()->name, u"new");
    EXPECT_EQ(service->getCurrentScene()->width, 320);
    service->renameScene(2);
    EXPECT_EQ(service->getSceneName(2), u"renamed");
    // The panes are told about the current scene, not the renamed one.
    EXPECT_EQ(changed, (std::vector<int>{1, 1}));
    EXPECT_EQ(service->getSceneName(7), u"");
}

TEST_F(SceneServiceTest, UnmodifiedProjectsAreNeverAskedAboutAndSaveWithoutANameAsksWhere)
{
    FilesTest::writeBytes(data + "/p.tvp2", "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
                                            "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=64\r\n"
                                            "video.rate=30\r\nvideo.scale=1\r\n");
    service->hooks.sceneDialog = [](const std::u16string&, Edit::EditService::SceneValues&, bool) { return true; };
    EXPECT_TRUE(service->createProject());
    EXPECT_TRUE(service->loadProject(FilesTest::wide(data + "/p.tvp2"), true, true));
    EXPECT_TRUE(asked.empty());

    // The answer is still false, so both calls ask once and give up.
    undo->setModified(true);
    EXPECT_FALSE(service->createProject());
    EXPECT_FALSE(service->loadProject(FilesTest::wide(data + "/p.tvp2"), true, true));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], u"現在の編集データは破棄されますがよろしいですか？");

    std::vector<std::u16string> offered;
    service->hooks.saveFileDialog = [&](const std::u16string& initial) -> std::optional<std::u16string> {
        offered.push_back(initial);
        return FilesTest::wide(data + "/chosen.tvp2");
    };
    // A path ending in a slash names a folder but no file, so save asks and offers that folder as
    // the starting point. The chosen file then becomes the project path.
    service->getProject().path = FilesTest::wide(data + "/folder/");
    ASSERT_TRUE(service->save());
    EXPECT_EQ(offered, std::vector<std::u16string>{FilesTest::wide(data + "/folder/")});
    EXPECT_EQ(service->getProject().path, FilesTest::wide(data + "/chosen.tvp2"));
    EXPECT_FALSE(undo->isModified());
    EXPECT_TRUE(std::filesystem::exists(data + "/chosen.tvp2"));
}

} // namespace
