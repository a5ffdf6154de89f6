/*
 * Saves projects to text and loads them again, and feeds the loader damaged, oversized or odd
 * input. The round-trip tests fill a project with build(), save it and compare whole files, so a
 * field that is written differently the second time shows up even without a check of its own.
 * Other tests put text together with projectWith() and effect() and load it from an IniFile. Load
 * has three outcomes here: true, false when an object failed and the rest was kept, and an
 * exception when a scene or a named layer cannot be built.
 */
#include "EditTestSupport.h"

#include "edit/EffectManager.h"
#include "edit/Group.h"
#include "effect/MovementBase.h"

namespace {

using namespace EditTest;
using Edit::ObjectRef;

class ProjectFileTest : public ModelTest {
protected:
    std::u16string path(const char* name) { return FilesTest::wide(data + "/" + name); }

    // Two scenes with everything the file carries.
    void build(Edit::Project& project)
    {
        auto root = project.getOrCreateScene(0);
        auto other = project.getOrCreateScene(2);
        other->name = u"二番";
        other->displayCamera[0] = 12.5f;
        root->gridX = {8, -8, 4};
        root->tempoBpm = 133.25f;
        auto& named = *root->getLayerEntry(0).layer;
        named.name = u"背景";
        named.lock = true;
        named.volume = 50.5f;
        auto a = root->createObjectWithEffect(kImage, 0, 0, 99);
        // Key points at 30 and 60 cut the range 0-99 into three sections, so a value has four
        // points, at 0, 30, 60 and 99. That is why x is resized to 4 below.
        a->addSection(30, nullptr);
        a->addSection(60, nullptr);
        a->camera = false;
        a->clipping = true;
        auto& x = static_cast<DrawOutput&>(*a->effects[1]).x;
        x.setMovement(Effect::MovementBase::find(u"直線移動"));
        x.resizeValues(4);
        x.values = {0, 15, -25, 1000};
        // The filter is appended behind the image and its drawing, which makes it effects[2] on
        // the next line.
        Edit::EffectManager::setFilterEffect(*a, Undo::effectAccess().findEffect(kBlur))->disabled = true;
        static_cast<BlurFilter&>(*a->effects[2]).note.text = u"一行目\n二行目";
        auto b = root->createObjectWithEffect(kImage, 2, 10, 19);
        auto c = other->createObjectWithEffect(kSound, 1, 5, 50);
        auto d = other->createObjectWithEffect(kGroup, 0, 0, 9);
        auto g1 = std::make_shared<Edit::Group>();
        auto g2 = std::make_shared<Edit::Group>();
        Edit::Group::joinGroup(*a, g1);
        Edit::Group::joinGroup(*b, g1);
        Edit::Group::joinGroup(*c, g2);
        Edit::Group::joinGroup(*d, g2);
        root->focusObject = b;
        // Past the last used layer: not written.
        root->ensureLayer(5);
        root->getLayerEntry(5).layer->name = u"unused";
        project.pluginSettings["plug"]["key.one"] = "値";
        // Without a key this plugin must not get a section of its own.
        project.pluginSettings["empty"];
        project.displayScene = 2;
        project.path = u"/somewhere/p.tvp2";
        for (auto& [id, scene] : project.scenes)
            scene->rebuild();
    }
};

TEST_F(ProjectFileTest, WriteReadWriteGivesTheSameText)
{
    Edit::Project first;
    build(first);
    first.save(path("a.tvp2"));
    const std::string text = readText(path("a.tvp2"));
    EXPECT_NE(text.find("[layer.0]\r\nlayer=0\r\nname=背景\r\nlock=1\r\nvolume=50.500000\r\n"), std::string::npos);
    EXPECT_NE(text.find("frame=0,30,60,99\r\ncamera=0\r\nclipping=1\r\ngroup=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[1]\r\nlayer=2\r\nfocus=1\r\n"), std::string::npos);
    // Group numbers run on across scenes: the pair in scene 0 gets 1 and the pair in scene 2 gets
    // 2.
    EXPECT_NE(text.find("scene=2\r\nframe=0,9\r\ngroup=2\r\n"), std::string::npos);
    EXPECT_NE(text.find("display.camera=\r\n"), std::string::npos);
    EXPECT_NE(text.find("display.grid.x=8,-8,4\r\n"), std::string::npos);
    EXPECT_NE(text.find("[plugin.0]\r\nplugin.name=plug\r\nkey.one=値\r\n"), std::string::npos);
    EXPECT_EQ(text.find("unused"), std::string::npos);
    EXPECT_EQ(text.find("plugin.1"), std::string::npos);

    Edit::Project second;
    EXPECT_TRUE(second.load(path("a.tvp2")));
    auto root = second.getScene(0);
    ASSERT_TRUE(root && second.getScene(2));
    EXPECT_EQ(second.displayScene, 2);
    EXPECT_EQ(root->focusObject, root->getLayerEntry(2).objects.front());
    auto a = root->getLayerEntry(0).objects.front();
    EXPECT_EQ(a->sections, (std::vector<int32_t>{30, 60}));
    EXPECT_TRUE(a->effects[2]->disabled);
    EXPECT_EQ(a->group, root->getLayerEntry(2).objects.front()->group);
    EXPECT_NE(a->group, second.getScene(2)->getLayerEntry(0).objects.front()->group);
    EXPECT_TRUE(second.getScene(2)->getLayerEntry(0).objects.front()->hasLayerRange);

    second.save(path("b.tvp2"));
    EXPECT_EQ(readText(path("b.tvp2")), text);
}

TEST_F(ProjectFileTest, NumbersKeepTheirPointUnderACommaLocale)
{
    Edit::Project project;
    build(project);
    project.save(path("c.tvp2"));
    const std::string reference = readText(path("c.tvp2"));
    // The reference is written before the locale changes. From here on a locale-aware parser would
    // stop at the point and read 133, and a locale-aware printf would write 133,250000.
    FilesTest::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is missing and none could be built (tools/setup generates it)";
    Edit::Project again;
    ASSERT_TRUE(again.load(path("c.tvp2")));
    EXPECT_FLOAT_EQ(again.getScene(0)->tempoBpm, 133.25f);
    again.save(path("d.tvp2"));
    EXPECT_EQ(readText(path("d.tvp2")), reference);
    // Two files can agree and both be wrong, so the reference itself is checked for the point.
    EXPECT_NE(reference.find("display.tempo.bpm=133.250000"), std::string::npos);
}

// A file with one good object around the cases given.
std::string projectWith(const std::string& objects)
{
    // The middle grid value cannot be read. That must not fail the load, and the list ends before
    // it: SceneDefaultsAndTextForms gets {16}, without the 8.
    return "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\n"
           "video.scale=1\ndisplay.grid.x=16,abc,8\n" + objects;
}

// Has no section header; the caller writes "[n]" in front and gives effect() the same number.
const std::string kGood = "layer=0\nframe=0,9\n";
std::string effect(const std::string& section, const std::string& name = "画像ファイル")
{
    return "[" + section + ".0]\neffect.name=" + name + "\n";
}

TEST_F(ProjectFileTest, BadObjectsFailAloneAndGapsEndTheList)
{
    struct Case {
        const char* what;
        std::string body;
        size_t loaded;
    };
    // In the first nine rows object 0 is bad and object 1 good. In the last one object 1 is
    // missing, so the good object 2 is not reached and object 0 is the one loaded.
    const Case cases[] = {
        {"one frame number", "[0]\nlayer=0\nframe=10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"end before start", "[0]\nlayer=0\nframe=20,10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"key point on the start", "[0]\nlayer=0\nframe=0,0,10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"negative layer", "[0]\nlayer=-3\nframe=0,10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"frame beyond range", "[0]\nlayer=0\nframe=0,99999999999\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"absurd layer", "[0]\nlayer=2000000000\nframe=0,10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"layer far beyond the timeline", "[0]\nlayer=90000\nframe=0,10\n" + effect("0") + "[1]\n" + kGood + effect("1"), 1},
        {"no effect", "[0]\n" + kGood + "[1]\n" + kGood + effect("1"), 1},
        {"unknown effect", "[0]\n" + kGood + effect("0", "無い") + "[1]\nlayer=1\nframe=0,9\n" + effect("1"), 1},
        {"numbering gap", "[0]\n" + kGood + effect("0") + "[2]\nlayer=1\nframe=0,9\n" + effect("2"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        System::IniFile document;
        document.loadMemory(projectWith(c.body));
        Edit::Project project;
        const bool complete = project.load(document);
        // A gap is read as the normal end of the list and still counts as a complete load; a
        // failed object does not.
        EXPECT_EQ(complete, std::string(c.what) == "numbering gap");
        size_t count = 0;
        for (auto& entry : project.getScene(0)->layers)
            count += entry->objects.size();
        EXPECT_EQ(count, c.loaded);
        // A refused layer number must not leave the layers up to it behind, as 90000 would.
        EXPECT_LE(project.getScene(0)->layers.size(), 2u);
    }
}

TEST_F(ProjectFileTest, SceneDefaultsAndTextForms)
{
    System::IniFile document;
    document.loadMemory(projectWith("") + "[scene.1]\nscene=4\nvideo.width=640\nvideo.height=480\nvideo.rate=30\n"
                                          "video.scale=1\ndisplay.camera=1,2,3,4,5\ndisplay.zoom=777\n");
    Edit::Project project;
    ASSERT_TRUE(project.load(document));
    auto root = project.getScene(0);
    auto four = project.getScene(4);
    EXPECT_EQ(root->gridX, (std::vector<int32_t>{16}));
    // The section is number 1 but the scene is number 4; order and name follow the latter.
    EXPECT_EQ(four->displayOrder, 4);
    EXPECT_EQ(four->audioRate, 48000);
    // A zoom of 777 is replaced by 10000 and a camera of five values is dropped as a whole;
    // neither fails the load.
    EXPECT_EQ(int(four->displayZoom), 10000);
    EXPECT_EQ(four->displayCamera, Edit::Scene::kDefaultCamera);
    EXPECT_EQ(four->name, u"Scene4");

    System::IniFile bad;
    bad.loadMemory("[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\nvideo.scale=0\n");
    Edit::Project broken;
    // A frame rate with scale 0 gives no usable scene, so the load throws instead of skipping as
    // it does for an object.
    EXPECT_THROW(broken.load(bad), std::exception);
}

TEST_F(ProjectFileTest, FilePathsReRootOnlyTheLeadingFolderOfMissingFiles)
{
    Edit::Project project;
    auto scene = project.getOrCreateScene(0);
    const std::string oldFolder = data + "/old";
    const std::string existing = data + "/old/here.png";
    std::filesystem::create_directories(oldFolder);
    FilesTest::writeBytes(existing, "x");
    // Three cases: a lies in the old folder and exists, b lies there and is missing, c is missing
    // but lies elsewhere. Just b may change.
    auto a = scene->createObjectWithEffect(kImage, 0, 0, 9);
    auto b = scene->createObjectWithEffect(kImage, 1, 0, 9);
    auto c = scene->createObjectWithEffect(kImage, 2, 0, 9);
    static_cast<ImageInput&>(*a->effects[0]).file.path = FilesTest::wide(existing);
    // The old folder's text appears twice: only the leading one is the folder.
    const auto missing = FilesTest::wide(oldFolder + "/sub" + oldFolder + "/gone.png");
    static_cast<ImageInput&>(*b->effects[0]).file.path = missing;
    const auto outside = FilesTest::wide(data + "/elsewhere/gone.png");
    static_cast<ImageInput&>(*c->effects[0]).file.path = outside;
    scene->rebuild();
    // The folder of this path is the one taken off the front of b; the folder of the path passed
    // below goes in its place.
    project.path = FilesTest::wide(oldFolder + "/p.tvp2");
    int asked = 0;
    project.updateEffectItemFilePath(FilesTest::wide(data + "/new/p.tvp2"), [&](const char16_t*) {
        ++asked;
        return true;
    });
    // Asked once, before the first change.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(static_cast<ImageInput&>(*a->effects[0]).file.path, FilesTest::wide(existing));
    EXPECT_EQ(static_cast<ImageInput&>(*b->effects[0]).file.path,
        FilesTest::wide(data + "/new/sub" + oldFolder + "/gone.png"));
    EXPECT_EQ(static_cast<ImageInput&>(*c->effects[0]).file.path, outside);
}

TEST_F(ProjectFileTest, NamesWithLineBreaksAreReadAndWrittenOnOneLine)
{
    System::IniFile document;
    // A lone CR inside a line belongs to the value as read.
    document.loadMemory(projectWith("[layer.0]\nlayer=0\nname=背\r景\n[0]\n" + kGood + effect("0"))
        + "[scene.1]\nscene=1\nname=二\r番\nvideo.width=1\nvideo.height=1\nvideo.rate=1\nvideo.scale=1\n");
    Edit::Project project;
    FilesTest::LogCatcher log;
    ASSERT_TRUE(project.load(document));
    EXPECT_EQ(project.getScene(1)->name, u"二 番");
    EXPECT_EQ(project.getScene(0)->getLayerEntry(0).layer->name, u"背 景");
    EXPECT_EQ(log.of("WARN").size(), 2u);

    // Names that slipped in past every entry (a dropped file's name) still save.
    project.getScene(1)->name = u"drop\nped.svg";
    // A CR and LF pair turns into one space, not two.
    project.getScene(0)->getLayerEntry(0).layer->name = u"a\r\nb";
    project.save(path("names.tvp2"));
    const std::string text = readText(path("names.tvp2"));
    EXPECT_NE(text.find("\r\nname=drop ped.svg\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nname=a b\r\n"), std::string::npos);
    Edit::Project back;
    ASSERT_TRUE(back.load(path("names.tvp2")));
    EXPECT_EQ(back.getScene(1)->name, u"drop ped.svg");
}

// A few bytes must not ask for megabytes: far layers and masses of scenes fail as bad
// numbers do, while a saved project of many scenes and deep layers reads back whole.
TEST_F(ProjectFileTest, LoadingBuildsNoMoreThanTheFileCarries)
{
    // Counts the layers built, which stands in for the memory a load took.
    auto layerCount = [](const Edit::Project& project) {
        size_t n = 0;
        for (const auto& [id, scene] : project.scenes)
            n += scene->layers.size();
        return n;
    };
    {
        // Each of 3000 objects asks for a scene of its own and layer 900, which would come to
        // about 2.7 million layers. The object added at the end names no scene and goes to scene
        // 0, so it shows that loading carries on after refusals.
        std::string objects;
        for (int n = 0; n < 3000; ++n)
            objects += "[" + std::to_string(n) + "]\nscene=" + std::to_string(n + 1) + "\nlayer=900\nframe=0,9\n"
                + effect(std::to_string(n));
        objects += "[3000]\n" + kGood + effect("3000");
        const std::string text = projectWith(objects);
        System::IniFile document;
        document.loadMemory(text);
        Edit::Project project;
        EXPECT_FALSE(project.load(document));
        EXPECT_TRUE(project.getScene(1)) << "the first scenes fit";
        EXPECT_LT(project.scenes.size(), 1000u);
        // The limit grows with the size of the text. About 230 KB here allow fewer than 10000
        // layers, some ten scenes of 901.
        EXPECT_LT(layerCount(project) * 200, 4 * text.size() + 1000000);
        EXPECT_EQ(project.getScene(0)->getLayerEntry(0).objects.size(), 1u) << "later objects still load";
    }
    {
        std::string scenes;
        // Here the scenes come from sections of their own and not from objects. Too many of them
        // throw, where too many asked for by objects above made load return false.
        for (int n = 1; n <= 3000; ++n)
            scenes += "[scene." + std::to_string(n) + "]\nscene=" + std::to_string(n)
                + "\nvideo.width=1\nvideo.height=1\nvideo.rate=1\nvideo.scale=1\n";
        System::IniFile document;
        document.loadMemory(projectWith("") + scenes);
        Edit::Project project;
        EXPECT_THROW(project.load(document), std::runtime_error);
    }
    {
        System::IniFile document;
        document.loadMemory(projectWith("[layer.0]\nlayer=90000\nname=far\n"));
        Edit::Project project;
        // An object on layer 90000 fails alone, but a named layer there throws. The project can
        // still be counted afterwards, and must not hold the layers up to 90000.
        EXPECT_THROW(project.load(document), std::runtime_error);
        EXPECT_LT(layerCount(project), 2000u);
    }
    {
        System::IniFile document;
        // Layer 999 is within reach however short the text is.
        document.loadMemory(projectWith("[0]\nlayer=999\nframe=0,9\n" + effect("0")));
        Edit::Project project;
        EXPECT_TRUE(project.load(document)) << "the timeline's last layer comes with any file";
        EXPECT_EQ(project.getScene(0)->lastLayer, 999);
    }
    {
        // The counterpart to the cases above: limits tight enough to stop 3000 short scene
        // sections must still let through 1500 scenes that save() wrote.
        Edit::Project big;
        for (int id = 0; id < 1500; ++id)
            big.getOrCreateScene(id);
        // Four scenes reaching the last layer come with any file the program writes.
        for (int id : {0, 1, 2, 1499})
            big.getScene(id)->createObjectWithEffect(kImage, 999, 0, 9);
        for (auto& [id, scene] : big.scenes)
            scene->rebuild();
        big.save(path("big.tvp2"));
        Edit::Project back;
        EXPECT_TRUE(back.load(path("big.tvp2")));
        EXPECT_EQ(back.scenes.size(), 1500u);
        for (int id : {0, 1, 2, 1499})
            EXPECT_EQ(back.getScene(id)->lastLayer, 999) << id;
    }
}

} // namespace
