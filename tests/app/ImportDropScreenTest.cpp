// Objects that arrive in numbers, dropped on the real program on an X server (Xvfb, managed
// by openbox) by another program through the desktop's drag protocol: a several-object alias
// on the preview and a legacy object file on the scene list. Objects of a layer never
// overlap: the later of two that would is left out, with the message a project file's gets,
// so what Ctrl+S writes is read back whole.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"
#include "platform/os/CodePage.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ScreenSession;

// The preview and the scene list floating beside the main window.
const std::string kPanes = "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=400\r\n"
                           "[Window.scene.list]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=620\r\nw=320\r\nh=200\r\n";

// Drags the file from another program's window (below the main window) to the point and drops it.
void dropFile(ScreenSession& program, const fs::path& file, QPoint to)
{
    QProcess source;
    const QRect from = TestSupport::startDragSource(source, program.display, 100, 800, file);
    ASSERT_FALSE(from.isNull()) << "no drag source";
    pressAndCarry(program, from.center(), to);
    program.input({"mouseup", "1"}, 300);
    EXPECT_TRUE(source.waitForFinished(20000));
    EXPECT_EQ(source.readAllStandardOutput().trimmed().split('\n').last().toStdString(), "copy");
}

// The objects of a saved project by scene: layer, first and last frame of each.
struct Placed {
    int layer, start, end;
};
std::map<int, std::vector<Placed>> objectsByScene(std::string project)
{
    std::erase(project, '\r');
    std::map<int, std::vector<Placed>> found;
    for (size_t at = project.find("\n["); at != std::string::npos; at = project.find("\n[", at + 1)) {
        const std::string name = project.substr(at + 2, project.find(']', at) - at - 2);
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string own = project.substr(at, project.find("\n[", at + 1) - at) + "\n";
        auto number = [&](const std::string& key, int fallback) {
            const size_t k = own.find("\n" + key + "=");
            return k == std::string::npos ? fallback : std::stoi(own.substr(k + key.size() + 2));
        };
        const size_t frame = own.find("\nframe=");
        const std::string list = own.substr(frame + 7, own.find('\n', frame + 1) - frame - 7);
        found[number("scene", 0)].push_back({number("layer", -1), std::stoi(list), std::stoi(list.substr(list.rfind(',') + 1))});
    }
    return found;
}

bool anyOverlap(std::vector<Placed> objects)
{
    std::sort(objects.begin(), objects.end(),
        [](const Placed& a, const Placed& b) { return std::pair(a.layer, a.start) < std::pair(b.layer, b.start); });
    for (size_t i = 1; i < objects.size(); ++i)
        if (objects[i].layer == objects[i - 1].layer && objects[i].start <= objects[i - 1].end)
            return true;
    return false;
}

class ImportDropScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One that cannot run has failed already, and its body is not run.
        ScreenSession::usable(server);
    }
    TestSupport::XServer server;
};

} // namespace

// A several-object alias of 30 objects, ten on each of three layers over the same frames, is
// dropped on the preview; a legacy file of 120,000 one-frame objects on one layer and one
// more over a frame taken before it, on the scene list. The alias used to be pasted whole,
// 27 objects over the others, which Ctrl+S wrote and the next open dropped for good; the
// legacy file held the window for minutes, each object compared with every one before it.
TEST_F(ImportDropScreen, OverlapsLeftOutOfAPastedAliasAndALegacyFileWhichImportsAtOnce)
{
    ScreenSession program(server.display, kPanes, TestSupport::sceneHeader(640, 360));
    ASSERT_TRUE(program.started) << program.run.standardError();

    std::string alias;
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        alias += "[" + n + "]\r\nlayer=" + std::to_string(i % 3) + "\r\nframe=0,29\r\n[" + n
            + ".0]\r\neffect.name=図形\r\n[" + n + ".1]\r\neffect.name=標準描画\r\n";
    }
    const fs::path aliasFile = program.run.root / "thirty.object";
    program.run.writeFile(aliasFile, alias);
    const QRect preview = program.clientArea("^プレビュー編集$");
    ASSERT_FALSE(preview.isNull());
    ASSERT_NO_FATAL_FAILURE(dropFile(program, aliasFile, preview.center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.count("load object [" + aliasFile.string()) == 1; }));

    constexpr int kLegacy = 120000;
    std::string legacy = "[plenar]\r\nwidth=640\r\nheight=360\r\nrate=30\r\nscale=1\r\n";
    for (int i = 0; i <= kLegacy; ++i) {
        const std::string n = std::to_string(i), frame = std::to_string(i < kLegacy ? i + 1 : 5);
        legacy += "[" + n + "]\r\nlayer=1\r\nstart=" + frame + "\r\nend=" + frame + "\r\n[" + n + ".0]\r\n_name=図形\r\n";
    }
    const fs::path legacyFile = program.run.root / "legacy.plo";
    program.run.writeFile(legacyFile, Platform::utf8ToCp932(legacy));
    const QRect scenes = program.clientArea("^シーンリスト$");
    ASSERT_FALSE(scenes.isNull());
    ASSERT_NO_FATAL_FAILURE(dropFile(program, legacyFile, scenes.center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.count("set current scnene [legacy](1)") == 1; }, 120000))
        << "the legacy file was not imported";

    const auto saved = objectsByScene(program.save());
    // One object of the alias on each of its layers; all of the legacy file but the last.
    ASSERT_EQ(saved.count(0), 1u);
    EXPECT_EQ(saved.at(0).size(), 3u);
    EXPECT_FALSE(anyOverlap(saved.at(0)));
    ASSERT_EQ(saved.count(1), 1u);
    EXPECT_EQ(saved.at(1).size(), size_t(kLegacy));
    EXPECT_FALSE(anyOverlap(saved.at(1)));

    // The one message of every object left out, naming it, its frames and the object in its way.
    EXPECT_EQ(program.count("overlaps the object at frames 0-29 read before it; it is left out"), 27u);
    EXPECT_EQ(program.count("object [3] at frames 0-29 on layer 0 of scene 0 overlaps the object at frames 0-29"), 1u);
    EXPECT_EQ(program.count("object [" + std::to_string(kLegacy)
                  + "] at frames 4-4 on layer 0 of scene 1 overlaps the object at frames 4-4 read before it; it is "
                    "left out"),
        1u);
    // Told once for each drop.
    EXPECT_EQ(program.count("show error dialog.\n一部のオブジェクトの読み込みに失敗しました"), 2u);
    program.finish();
}

// A legacy effect section dropped on the scene list: its switch, a key the user's legacy-name
// table maps to an item, an item's own name with a value the item cannot read (warned about;
// the item keeps its value) and a key that names nothing all reach what Ctrl+S writes.
TEST_F(ImportDropScreen, LegacyEffectKeysReachTheirItemsThroughTheLegacyNameTable)
{
    ScreenSession program(server.display, kPanes, TestSupport::sceneHeader(640, 360), {}, [](TestSupport::ProgramRun& run) {
        run.writeFile(run.dataFolder() / "effect.conf", "[OldScript.図形]\r\noldsize=サイズ\r\n");
    });
    ASSERT_TRUE(program.started) << program.run.standardError();

    const std::string legacy = "[plenar]\r\nwidth=640\r\nheight=360\r\nrate=30\r\nscale=1\r\n"
                               "[0]\r\nlayer=1\r\nstart=1\r\nend=10\r\n"
                               "[0.0]\r\n_name=図形\r\n_disable=1\r\noldsize=40\r\n縦横比=zz\r\nnothing=1\r\n";
    const fs::path legacyFile = program.run.root / "old.plo";
    program.run.writeFile(legacyFile, Platform::utf8ToCp932(legacy));
    const QRect scenes = program.clientArea("^シーンリスト$");
    ASSERT_FALSE(scenes.isNull());
    ASSERT_NO_FATAL_FAILURE(dropFile(program, legacyFile, scenes.center()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.count("set current scnene [old](1)") == 1; }))
        << "the legacy file was not imported";

    std::string saved = program.save();
    std::erase(saved, '\r');
    const size_t at = saved.find("effect.name=図形\neffect.disable=1\n");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::string section = saved.substr(at, saved.find("\n[", at) - at);
    EXPECT_NE(section.find("\nサイズ=40"), std::string::npos) << section;
    EXPECT_NE(section.find("\n縦横比=0.00"), std::string::npos) << section;
    EXPECT_EQ(program.count("ini file effect parameter invalid. [図形](縦横比)"), 1u);
    program.finish();
}
