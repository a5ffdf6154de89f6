// Easing presets and palettes with their files.
#include <gtest/gtest.h>

#include <filesystem>

#include "../system/FilesTestSupport.h"
#include "effect/MovementParamsManager.h"
#include "effect/PaletteManager.h"
#include "effect/SafeName.h"
#include "effect/TimeCurve.h"
#include "system/Config.h"
#include "system/Text.h"

using namespace Effect;

namespace {

class PresetTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        user = System::Config::acquireUserDocument();
        folder = data + "/default";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        user.reset();
        FolderTest::TearDown();
    }
    std::u16string wide(const std::string& s) const { return System::Utf8ToWide(s); }
    std::shared_ptr<System::IniFile> user;
    std::string folder;
};

} // namespace

TEST_F(PresetTest, PresetFilesNameTheirCurves)
{
    FilesTest::writeBytes(install + "/preset.params", "; installation\r\nin=0.42,0,0.42,0\r\nout=0.1,0.2,0.3,0.4\r\n");
    FilesTest::writeBytes(folder + "/ease.params", "a=0.25,0.1,0.25,1\nb=\nbad=1=2\nno line\n");
    FilesTest::writeBytes(folder + "/single.params", "whatever=1e-1,0.5,0.25,1\n");
    FilesTest::LogCatcher log;
    MovementParamsManager manager(wide(install), wide(folder));
    manager.loadMovementParams();
    const auto list = manager.getParamsList();
    std::vector<std::u16string> names;
    for (const auto* preset : list)
        names.push_back(preset->getName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"in", u"out", u"a@ease", u"b@ease", u"single"}));
    EXPECT_TRUE(manager.find(u"b@ease")->getParams().empty());
    EXPECT_EQ(manager.find(u"single")->getParams(), (std::vector<double>{0.1, 0.5, 0.25, 1}));
    // A symmetric curve keeps the middle; 0.25, 0.1, 0.25, 1 keeps its ends.
    EXPECT_NEAR(TimeCurve::evaluate(manager.find(u"in")->getParams(), 0.5), 0.5, 1e-6);
    EXPECT_NEAR(TimeCurve::evaluate(manager.find(u"a@ease")->getParams(), 1), 1, 1e-9);
    EXPECT_EQ(TimeCurve::evaluate(std::vector<double>{1, 2, 3}, 0.3), 0.3);

    // A duplicate shows the error box and keeps the first; a bad number ends its file.
    FilesTest::writeBytes(folder + "/in.params", "x=1,2,3,4\n");
    FilesTest::writeBytes(folder + "/broken.params", "p=1,zz,3\nq=1\n");
    manager.loadMovementParams();
    const auto errors = log.of("ERROR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("Failed to register movement params. ["), std::string::npos);
    EXPECT_EQ(manager.find(u"in")->getParams().size(), 4u);
    EXPECT_EQ(manager.find(u"q@broken"), nullptr);
    // The orders the entries stored when they went win over the new default orders.
    EXPECT_EQ(manager.find(u"in")->getOrder(), 0);
}

TEST_F(PresetTest, SavedPresetIsOneLine)
{
    MovementParamsManager manager(wide(install), wide(folder));
    const std::u16string path = manager.userFilePath(u"mine");
    MovementParamsDefine::saveMovementParamsFile(path, {0.5, 0, 0.25, 1});
    EXPECT_EQ(FilesTest::readBytes(folder + "/mine.params"), "params=0.5,0,0.25,1\r\n");
    for (const char16_t* bad : {u"../up", u"a/b", u"a\\b", u"x]y", u"k=v", u"line\nbreak", u""})
        EXPECT_THROW(manager.userFilePath(bad), std::invalid_argument);
}

TEST_F(PresetTest, EmptyFolderMakesTheDefaultPalette)
{
    FilesTest::LogCatcher log;
    PaletteManager manager(wide(folder));
    manager.loadPalettes();
    const auto palettes = manager.getPaletteList();
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(palettes[0]->get().name, u"default");
    std::vector<std::u16string> names;
    for (const auto* preset : manager.getPresetColorList())
        names.push_back(preset->getName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"white", u"red", u"yellow", u"green", u"aqua", u"blue",
                         u"magenta", u"black"}));
    const std::string text = FilesTest::readBytes(folder + "/default.palette");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 64);
    EXPECT_NE(text.find("\r\n9=df0000\r\n"), std::string::npos); // 0.875 x 255 = 223.125
    EXPECT_EQ(text.substr(0, 16), "0=ffffff|white\r\n");
}

TEST_F(PresetTest, PaletteLinesAndNames)
{
    FilesTest::writeBytes(folder + "/A.palette", "; comment\n3=ff0000|first\n64=00ff00\n-1=00ff00\n5=zz0000\n6=abc\n"
                                                 "7= 0000ff |\n8=102030|named|more\n9=8g0000\n 11 = 00ff00\n12x=0000ff\nx13=ff0000\n");
    FilesTest::writeBytes(folder + "/B.palette", "10=00ff00|shared\r\n");
    PaletteManager manager(wide(folder));
    manager.loadPalettes();
    Palette& a = manager.find(u"A")->get();
    EXPECT_EQ(a.entries[3].name, u"first");
    EXPECT_EQ(a.entries[3].colour[0], 1.0f);
    EXPECT_EQ(a.entries[5].colour[0], 0.0f); // not a hex colour: skipped
    EXPECT_EQ(a.entries[6].colour[0], 0.0f); // not six digits: skipped
    EXPECT_EQ(a.entries[7].colour[2], 1.0f);
    EXPECT_TRUE(a.entries[7].name.empty());  // nothing after the bar
    EXPECT_EQ(a.entries[8].name, u"named");
    EXPECT_EQ(a.entries[9].colour[0], 8 / 255.0f); // a pair reads hex from its first character on
    // The index is read as a number is: spaces before it, and reading stops after its digits.
    EXPECT_EQ(a.entries[11].colour[1], 1.0f);
    EXPECT_EQ(a.entries[12].colour[2], 1.0f);
    EXPECT_EQ(a.entries[13].colour[0], 0.0f); // no digit first: skipped
    EXPECT_EQ(manager.getPresetColorList().size(), 3u);

    // Naming entry 3 of A with B's name clears B's entry, saves both, and the preset colours
    // hold the name once with A's colour.
    const std::u16string shared = u"shared";
    int changed = 0;
    manager.onPresetColorsChanged = [&](const std::function<void()>& rebuild) {
        ++changed;
        rebuild();
    };
    manager.setEntryName(a, 3, &shared);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(FilesTest::readBytes(folder + "/B.palette").find("shared"), std::string::npos);
    EXPECT_NE(FilesTest::readBytes(folder + "/A.palette").find("3=ff0000|shared\r\n"), std::string::npos);
    int count = 0;
    for (const auto* preset : manager.getPresetColorList())
        if (preset->getName() == shared) {
            ++count;
            EXPECT_EQ(preset->getColour()[0], 1.0f);
        }
    EXPECT_EQ(count, 1);
    const std::u16string bad = u"x]y";
    EXPECT_THROW(manager.setEntryName(a, 4, &bad), std::invalid_argument);
}

TEST_F(PresetTest, UnreadableDefaultPaletteIsNotOverwritten)
{
    // Something named "default.palette" that cannot be read as a palette is the user's:
    // the built-in palette is used in memory and nothing is written over it.
    const std::string path = folder + "/default.palette";
    std::filesystem::create_directories(path + "/keep");
    PaletteManager manager(wide(folder));
    manager.loadPalettes();
    ASSERT_EQ(manager.getPaletteList().size(), 1u);
    EXPECT_EQ(manager.getPaletteList()[0]->get().name, u"default");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/keep"));
}

TEST_F(PresetTest, MenuEntriesPersistTheirSettings)
{
    {
        PresetColorDefine entry(u"red", {1, 0, 0, 1}, 12);
        EXPECT_EQ(entry.getOrder(), 12);
        EXPECT_FALSE(entry.hadSettings());
        entry.setOrder(3);
        entry.setMenuLabel(u"基本\\赤");
        entry.setHidden(true);
    }
    PresetColorDefine again(u"red", {1, 0, 0, 1}, 40);
    EXPECT_TRUE(again.hadSettings());
    EXPECT_EQ(again.getOrder(), 3);
    EXPECT_EQ(again.getMenuLabel(), u"基本\\赤");
    EXPECT_TRUE(again.isHidden());
    EXPECT_EQ(again.getSection(), "Color.red");
    EXPECT_THROW(PresetColorDefine(u"a\nb", {}, 0), std::invalid_argument);
}
