/*
 * Imports legacy .plo texts as scenes and converts their track strings, then checks what arrives
 * in the project. The import tests build the text in code, save it through write() and pass the
 * path to loadPloScene; the result is read back from the service's current scene. The texts count
 * layers and frames from one and the loaded scene counts from zero, so expected numbers sit one
 * lower than the written ones. Tests that depend on movement names use the second fixture, which
 * loads the installed settings.
 */
#include "EditTestSupport.h"

#include <filesystem>
#include <optional>

#include "edit/ProjectConvert.h"
#include "effect/MovementBase.h"
#include "platform/os/CodePage.h"
#include "system/NumberText.h"
#include "system/SettingService.h"

namespace {

using namespace EditTest;

class PloImportTest : public EditServiceTest {
protected:
    // Writes the text in the legacy code page, as old files are.
    std::u16string write(const char* name, const std::string& utf8)
    {
        FilesTest::writeBytes(data + "/" + name, Platform::utf8ToCp932(utf8));
        return FilesTest::wide(data + "/" + name);
    }
};

// The extra lines go in before the [n.0] header and so belong to the object's own section; they
// must end with a line break. An extra of "chain=1\n" for object 1 lands behind its end value,
// ahead of [1.0].
std::string objectSection(int n, int layer, int start, int end, const std::string& extra = "",
    const std::string& effect = "画像ファイル")
{
    const std::string id = std::to_string(n);
    return "[" + id + "]\nlayer=" + std::to_string(layer) + "\nstart=" + std::to_string(start) + "\nend="
        + std::to_string(end) + "\n" + extra + "[" + id + ".0]\n_name=" + effect + "\n";
}

TEST_F(PloImportTest, ImportsAsANewSceneWithChainsAndTheOverlayRule)
{
    const std::string text = "[plenar]\nwidth=640\nheight=480\nrate=30\nscale=1\n"
        + objectSection(0, 1, 1, 30, "chain=1\n")            // a chain with nothing before it stands alone
        + objectSection(1, 1, 31, 60, "chain=1\n")           // continues object 0
        + objectSection(2, 1, 70, 80, "chain=1\n")           // a gap: stands alone
        + objectSection(3, 2, 1, 10, "", "ぼかし")            // a filter first: refused
        + objectSection(4, 3, 1, 10, "overlay=1\ncamera=0\n", "ぼかし")
        + objectSection(5, 4, 10, 5);                        // end before start
    ASSERT_TRUE(service->loadPloScene(write("intro.plo", text)));
    auto& scene = *service->getCurrentScene();
    EXPECT_EQ(scene.name, u"intro");
    EXPECT_EQ(scene.id, 1);
    EXPECT_EQ(scene.audioRate, 48000);
    auto& first = scene.getLayerEntry(0).objects;
    // Frames 1-30 and 31-60 join into 0-59 with a key point at 30, the zero-based start of object
    // 1. Object 2 begins at 69, not at 60, so its chain flag has nothing to attach to.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->start, 0);
    EXPECT_EQ(first[0]->end, 59);
    EXPECT_EQ(first[0]->sections, std::vector<int32_t>{30});
    EXPECT_EQ(first[1]->start, 69);
    EXPECT_TRUE(scene.getLayerEntry(1).objects.empty());
    ASSERT_EQ(scene.getLayerEntry(2).objects.size(), 1u);
    EXPECT_FALSE(scene.getLayerEntry(2).objects[0]->camera);
    EXPECT_TRUE(scene.getLayerEntry(3).objects.empty());
}

TEST_F(PloImportTest, AnObjectOverlappingAnEarlierOneIsDropped)
{
    const std::string text = "[plenar]\nwidth=640\nheight=480\nrate=30\nscale=1\n"
        + objectSection(0, 1, 1, 30)
        + objectSection(1, 1, 31, 60, "chain=1\n")           // continues object 0 up to frame 59
        + objectSection(2, 1, 50, 70)                        // inside the chain
        + objectSection(3, 1, 61, 70)                        // right after it
        + objectSection(4, 1, 70, 90)                        // shares its last frame with object 3
        + objectSection(5, 2, 40, 50) + objectSection(6, 2, 1, 39);
    FilesTest::LogCatcher log;
    ASSERT_TRUE(service->loadPloScene(write("overlap.plo", text)));
    // Without a main window the posted error goes to the log.
    size_t posted = 0;
    for (const auto& line : log.of("ERROR"))
        posted += line.text == "一部のオブジェクトの読み込みに失敗しました";
    // Two objects are dropped, but the user gets a single message for the import.
    EXPECT_EQ(posted, 1u);
    auto& scene = *service->getCurrentScene();
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (int layer : {0, 1})
        for (const auto& o : scene.getLayerEntry(layer).objects)
            ranges.emplace_back(o->start, o->end);
    // Object 2 (49-69) runs into the chain and object 4 (69-89) meets object 3 (60-69) on frame
    // 69, so both go. Objects are listed by start frame and not in file order, which puts object 6
    // before object 5.
    EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 59}, {60, 69}, {0, 38}, {39, 49}}));
}

TEST_F(PloImportTest, BrokenFilesLeaveNoScene)
{
    EXPECT_FALSE(service->loadPloScene(write("bad.plo", "[other]\nx=1\n")));
    EXPECT_FALSE(service->loadPloScene(write("bad2.plo", "[plenar]\nwidth=640\n")));
    EXPECT_EQ(service->getProject().scenes.size(), 1u);
    EXPECT_EQ(service->getCurrentScene()->id, 0);
    // Nothing stands before the extension, so the name falls back to one made from the scene
    // number. Scene1 also shows that the two failures used up no number.
    ASSERT_TRUE(service->loadPloScene(write(".plo", "[plenar]\nwidth=64\nheight=48\nrate=30\nscale=1\n")));
    EXPECT_EQ(service->getCurrentScene()->name, u"Scene1");
}

// The setting files as installed, effect.conf with its conversion tables among them.
class ShippedTablesTest : public PloImportTest {
protected:
    void SetUp() override
    {
        PloImportTest::SetUp();
        Setting::SettingService::Sources sources;
        const auto assets = std::filesystem::path(TARVOK2_TEST_DATA).parent_path().parent_path() / "assets";
        sources.installFolder = FilesTest::wide(assets.string());
        sources.systemDpi = 96;
        settings.emplace(sources);
    }
    void TearDown() override
    {
        settings.reset();
        PloImportTest::TearDown();
    }
    // Optional so that the service starts after the base SetUp and ends before the base TearDown;
    // the tests reach it through SettingService::get().
    std::optional<System::ServiceHolder<Setting::SettingService>> settings;
};

TEST_F(ShippedTablesTest, EveryLegacyMovementKeepsItsValues)
{
    System::IniFile& conf = Setting::SettingService::get()->effectConf();
    ASSERT_TRUE(conf.hasSection("OldScript.trackmode"));
    const auto table = conf.getSection("OldScript.trackmode");
    // Stays -1 when the table has no such key; that matches no number from 0 to 15, so flag 4 is
    // then expected nowhere.
    int32_t singleSection = -1;
    if (const auto* value = table.keyMap().find("SingleSection")) {
        ASSERT_TRUE(System::NumberText::parseInt(value->text, singleSection));
    }
    for (int number = 0; number < 16; ++number) {
        for (int bits : {0, 32, 64}) {
            SCOPED_TRACE(number + bits);
            const std::string text
                = Edit::ProjectConvert::convertTrackMode("10,20," + std::to_string(number + bits) + ",5");
            Effect::EffectItemNumber item{nullptr, u"X", 0, -10000, 10000, 0.1};
            ASSERT_NO_THROW(item.fromString(text)) << text;
            EXPECT_EQ(item.value(0), 10);
            const auto* entry = table.keyMap().find(std::to_string(number));
            EXPECT_EQ(System::WideToUtf8(item.movement->name), entry ? entry->text : "瞬間移動");
            if (!entry) {
                // Standing still, yet the end value is kept for the next save.
                EXPECT_EQ(item.value(1), 20);
                EXPECT_EQ(item.toString().rfind("10.0,20.0,瞬間移動,", 0), 0u) << item.toString();
            }
            // The flags are renumbered: 64 becomes 1 and 32 becomes 2, while 4 comes from the
            // movement number itself. Mode 33 gives 2, or 6 if SingleSection names movement 1.
            EXPECT_EQ(item.flags, uint32_t((bits == 64 ? 1 : 0) | (bits == 32 ? 2 : 0) | (number == singleSection ? 4 : 0)));
        }
    }
}

TEST_F(ShippedTablesTest, ImportKeepsMovingValuesAndDropsUnreadableNumbers)
{
    auto object = [](int n, const std::string& x) {
        const std::string id = std::to_string(n);
        return "[" + id + "]\nlayer=" + std::to_string(n + 1) + "\nstart=1\nend=30\n[" + id
            + ".0]\n_name=画像ファイル\n[" + id + ".1]\n_name=標準描画\nX=" + x + "\nY=30,40,2\n";
    };
    // The third field of X is the movement: a plain number, a letter, a number too large for an
    // int, and a 3 with a space before it and other text behind, which still loads.
    const std::string text = "[plenar]\nwidth=640\nheight=480\nrate=30\nscale=1\n" + object(0, "10,20,1")
        + object(1, "10,20,x") + object(2, "10,20,99999999999") + object(3, "-4,20, 3 @");
    FilesTest::LogCatcher log;
    ASSERT_TRUE(service->loadPloScene(write("moving.plo", text)));
    auto& scene = *service->getCurrentScene();
    for (int layer : {0, 3}) {
        SCOPED_TRACE(layer);
        ASSERT_EQ(scene.getLayerEntry(layer).objects.size(), 1u);
        auto& draw = static_cast<DrawOutput&>(*scene.getLayerEntry(layer).objects[0]->effects[1]);
        EXPECT_EQ(draw.x.value(0), layer == 0 ? 10 : -4);
        EXPECT_EQ(draw.x.value(1), 20);
        EXPECT_EQ(draw.y.value(0), 30);
        EXPECT_EQ(draw.y.value(1), 40);
    }
    EXPECT_TRUE(scene.getLayerEntry(1).objects.empty()); // "invalid stoi argument"
    EXPECT_TRUE(scene.getLayerEntry(2).objects.empty()); // "stoi argument out of range"
    // One warning for the whole import, however many values lacked a movement.
    const auto table = Setting::SettingService::get()->effectConf().getSection("OldScript.trackmode");
    // Objects 0 and 3 use movements 1 and 3 for X and 2 for Y. Whether the installed table lists
    // them decides if a warning is due.
    const bool lacking = !table.keyMap().find("1") || !table.keyMap().find("2") || !table.keyMap().find("3");
    size_t warned = 0;
    for (const auto& line : log.of("WARN"))
        warned += line.source == std::string("Edit::ProjectConvert::convertTrackMode");
    EXPECT_EQ(warned, lacking ? 1u : 0u);
}

} // namespace
