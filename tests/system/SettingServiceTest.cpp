/*
 * Writes small setting files into a "data" and an "install" folder, constructs a SettingService
 * over them and checks the merged values, the sizes published as Setting:: variables and the
 * warnings. Construction does the loading, checking and scaling; destruction writes the edit
 * settings back to the user's file, so the tests of saving read it after the service's scope. The
 * scaling rules are also tested alone, on files held in memory.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "SettingsTempFolder.h"
#include "system/IniFile.h"
#include "system/Process.h"
#include "system/Service.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"

using Setting::SettingService;
using System::IniFile;

namespace {

// Sizes as they are at 96 dpi. Tests that add sections append them to this text, which is why it
// ends with a line end.
const char* kStyle =
    "[Layout]\r\n"
    "FooterHeight=24\r\n"
    "SettingItemHeight=20\r\n"
    "ExplorerHeaderHeight=18\r\n"
    "ListItemHeight=16\r\n"
    "[Font]\r\n"
    "Title=9,Family\r\n";

class SettingServiceTest : public ::testing::Test {
protected:
    // The user's folder comes first, then the installation's. Neither exists until a test writes a
    // file into it, so a test provides just the files it needs.
    SettingService::Sources sources(int32_t dpi = 96) const
    {
        return {folder.widePath("data"), folder.widePath("install"), dpi};
    }
    SettingsTempFolder folder;
};

} // namespace

// The scale is the density divided by 96, so 144 gives 1.5. Numbers are multiplied, rounded with
// halves away from zero and never go below 1; text without a leading number stays as it is.
TEST(SettingServiceScaling, ScalesLayoutAndFontSizesAt144Dpi)
{
    IniFile user;
    user.loadMemory("[Direct3D]\nHighDpiMode=1\n");
    const std::optional<float> scale = SettingService::readHighDpiScale(user, 144);
    ASSERT_TRUE(scale);
    EXPECT_FLOAT_EQ(*scale, 1.5f);

    IniFile style;
    style.loadMemory(
        "[Layout]\n"
        "A=24\nB=1\nC=0\nD=abc\nE=-3\nF=12px\nExplorerWindowNum=1\n"
        "[Font]\n"
        "Title=9,Family\nExtra=9,Family,Other\nSizeOnly=10\nNoSize=Family,9\n");
    SettingService::scaleStyle(style, *scale);

    // Traced at 1.5: B is 1.5 and rounds to 2, C stays 0 and is raised to 1, E is -4.5 and is
    // raised to 1 as well. F is read as its leading 12 and loses the unit. A font keeps its size
    // and family, while a third part is dropped.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Layout", "A", "36"},
        {"Layout", "B", "2"},
        {"Layout", "C", "1"},
        {"Layout", "D", "abc"},
        {"Layout", "E", "1"},
        {"Layout", "F", "18"},
        {"Layout", "ExplorerWindowNum", "1"}, // a count of panes, not a size
        {"Font", "Title", "14,Family"},       // 13.5 rounds away from zero
        {"Font", "Extra", "14,Family"},
        {"Font", "SizeOnly", "15"},
        {"Font", "NoSize", "Family,9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(style.getSection(c.section).findValue(c.key).text, c.expected) << c.section << " " << c.key;
}

// An empty result means that nothing is to be scaled. It comes from a missing mode, from a density
// of 96 and from a mode that is not a number.
TEST(SettingServiceScaling, StyleStaysAsStoredWithoutModeOrAtNormalDensity)
{
    IniFile missing;
    EXPECT_FALSE(SettingService::readHighDpiScale(missing, 144));
    // The read leaves the empty key behind for the Direct3D settings to fill.
    EXPECT_TRUE(missing.getSection("Direct3D").keyMap().find("HighDpiMode"));

    IniFile on;
    on.loadMemory("[Direct3D]\nHighDpiMode=1\n");
    // The mode is on here, but 96 dpi would give a factor of 1.
    EXPECT_FALSE(SettingService::readHighDpiScale(on, 96));

    IniFile unreadable;
    unreadable.loadMemory("[Direct3D]\nHighDpiMode=on\n");
    EXPECT_FALSE(SettingService::readHighDpiScale(unreadable, 144));
}

// The two copies are merged by key, not by file or section: the user's [Layout] holds one key, and
// the other sizes of that section still come from the installation's copy.
TEST_F(SettingServiceTest, DataFolderCopyWinsKeyByKey)
{
    folder.write("data/style.conf", "[Layout]\r\nFooterHeight=30\r\n");
    folder.write("install/style.conf", std::string(kStyle) + "[Format]\r\nFooterLeft=left\r\n");
    {
        SettingService service(sources());
        EXPECT_EQ(service.layout().findValue("FooterHeight").text, "30");
        EXPECT_EQ(service.layout().findValue("SettingItemHeight").text, "20");
        EXPECT_EQ(service.format().findValue("FooterLeft").text, "left");
        EXPECT_EQ(Setting::footerHeight, 30);
        EXPECT_EQ(Setting::settingItemHeight, 20);
        // Derived, not read from a file: the item height of 20 plus 2.
        EXPECT_EQ(Setting::settingRowHeight, 22);
        EXPECT_EQ(Setting::listItemHeight, 16);
        // Neither file sets this value or the font family below, so both are the built-in
        // defaults.
        EXPECT_EQ(Setting::windowSeparatorSize, 5);
        EXPECT_EQ(Setting::defaultFamily, u"Yu Gothic UI");
        EXPECT_FLOAT_EQ(service.system().displayScale, 1.0f);
    }
    // Release saved nothing into the shared setting files.
    EXPECT_EQ(folder.read("data/style.conf"), "[Layout]\r\nFooterHeight=30\r\n");
}

// A value of the user's copy that is out of range or no value at all takes the
// installation's; where that one is bad as well, a number is brought into the range and a
// text that holds none is left to its reader. One warning each, for the logger to write.
TEST_F(SettingServiceTest, BadStyleValuesTakeTheInstallationsOrTheNearestInRange)
{
    // Holds four values that must be refused (-5, x, nan and zz0000), one above the range (9999),
    // and a valid Border that the installation's copy lacks and that must therefore survive.
    folder.write("data/style.conf",
        "[Layout]\r\nFooterHeight=-5\r\nScrollBarSize=x\r\nLayerHeight=9999\r\n[Font]\r\nLog=nan,Family\r\n"
        "[Color]\r\nText=zz0000\r\nBorder=4a4a4a\r\n");
    // LayerHeight is out of range here too, so it ends at the upper limit, 256. TimeGaugeHeight
    // has no number and no user's value to replace; it stays as "big" and gives no warning.
    folder.write("install/style.conf",
        "[Layout]\r\nFooterHeight=24\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=18\r\nListItemHeight=16\r\n"
        "ScrollBarSize=16\r\nLayerHeight=100000\r\nTimeGaugeHeight=big\r\n[Font]\r\nLog=12\r\n[Color]\r\n"
        "Text=e0e0e0\r\n");
    SettingService service(sources());
    const struct {
        const char* section;
        const char* key;
        const char* used;
    } cases[] = {
        {"Layout", "FooterHeight", "24"},
        {"Layout", "ScrollBarSize", "16"},
        {"Layout", "LayerHeight", "256"},
        {"Layout", "TimeGaugeHeight", "big"},
        {"Font", "Log", "12"},
        {"Color", "Text", "e0e0e0"},
        {"Color", "Border", "4a4a4a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.styleConf().getSection(c.section).findValue(c.key).text, c.used) << c.key;
    EXPECT_EQ(Setting::footerHeight, 24);
    EXPECT_EQ(Setting::scrollBarSize, 16);
    const auto& warnings = service.settingWarnings();
    ASSERT_EQ(warnings.size(), 5u);
    // The warnings come in the order of the keys in the files. The line number counts from 1 and
    // refers to the user's copy, where FooterHeight follows the section header.
    EXPECT_EQ(warnings[0], "setting value out of range (1 - 256), the default 24 is used: file="
            + folder.path("data/style.conf") + "(line 2) section=Layout key=FooterHeight");
    EXPECT_NE(warnings[1].find("not an integer, the default 16 is used"), std::string::npos) << warnings[1];
    // The default named is the value actually used: the installation's 100000 after it was brought
    // down to 256.
    EXPECT_NE(warnings[2].find("out of range (1 - 256), the default 256 is used"), std::string::npos) << warnings[2];
    EXPECT_NE(warnings[3].find("section=Font key=Log"), std::string::npos) << warnings[3];
    EXPECT_NE(warnings[4].find("not a colour (rrggbb or rrggbbaa), the default e0e0e0 is used"), std::string::npos)
        << warnings[4];
}

TEST_F(SettingServiceTest, ReleaseWritesEditBackAndSavesUserSettings)
{
    folder.write("install/style.conf", kStyle);
    // GridStep does not parse, so its default of 200 is used and later saved. The [Other] section
    // is not one of the edit settings and has to survive the save.
    folder.write("data/tarvok2.ini", "[Edit]\r\nProjectWidth=1280\r\nGridStep=abc\r\n[Other]\r\nKey=kept\r\n");
    {
        SettingService service(sources(144));
        EXPECT_EQ(service.edit().projectWidth, 1280);
        EXPECT_FLOAT_EQ(service.edit().gridStep, 200.0f);
        EXPECT_EQ(service.edit().gridX, u"16,-16");
        // edit() gives access to the live settings; the change gets into the file only when the
        // service is destroyed.
        service.edit().projectHeight = 720;
        EXPECT_EQ(Setting::footerHeight, 24); // no "HighDpiMode" yet: no scaling
    }
    // Read once the service is gone. The whole edit group is written, including values the file
    // never had, such as EnableEnterSubmit, and fractions get six decimals.
    IniFile saved;
    saved.loadFile(folder.widePath("data/tarvok2.ini"));
    EXPECT_EQ(saved.getSection("Edit").findValue("ProjectWidth").text, "1280");
    EXPECT_EQ(saved.getSection("Edit").findValue("ProjectHeight").text, "720");
    EXPECT_EQ(saved.getSection("Edit").findValue("GridStep").text, "200.000000");
    EXPECT_EQ(saved.getSection("Edit").findValue("EnableEnterSubmit").text, "0");
    EXPECT_EQ(saved.getSection("Other").findValue("Key").text, "kept");
    EXPECT_TRUE(saved.getSection("Direct3D").keyMap().find("HighDpiMode"));
}

TEST_F(SettingServiceTest, HighDpiModeScalesTheLoadedSizes)
{
    folder.write("install/style.conf", kStyle);
    folder.write("data/tarvok2.ini", "[Direct3D]\r\nHighDpiMode=1\r\n");
    SettingService service(sources(144));
    EXPECT_FLOAT_EQ(service.system().displayScale, 1.5f);
    // 24 * 1.5 is 36; the title's size of 9 becomes 13.5 and is rounded to 14.
    EXPECT_EQ(Setting::footerHeight, 36);
    EXPECT_EQ(Setting::settingRowHeight, 32); // 30 + 2: the border is not scaled
    EXPECT_EQ(service.font().findValue("Title").text, "14,Family");
}

TEST_F(SettingServiceTest, MissingOrEmptyRequiredSizeFailsConstruction)
{
    // Two ways to lack a size: the key is absent, or it is present with an empty value. Both must
    // fail alike instead of giving a height of 0.
    for (const char* value : {"", "SettingItemHeight=\r\n"}) {
        folder.write("install/style.conf",
            std::string("[Layout]\r\nExplorerHeaderHeight=18\r\nListItemHeight=16\r\n") + value);
        // Caught by hand, as the message is checked as well as the type: it has to name the key
        // that is missing.
        try {
            SettingService service(sources());
            FAIL() << "constructed without SettingItemHeight";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(int) or undefined."),
                std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("key=SettingItemHeight"), std::string::npos) << e.what();
        }
    }
}

TEST_F(SettingServiceTest, ThreadPriorityFollowsSystemConf)
{
    folder.write("install/style.conf", kStyle);
    // One value that lowers the priority, one that is no number and one number that stands for no
    // known priority.
    folder.write("install/system.conf", "[Config]\r\nLower=-1\r\nBad=abc\r\nUnknown=7\r\n");
    // SetThreadPriority is given only a key, so the service has to be reachable without being
    // passed; the other tests use a plain local.
    System::ServiceHolder<SettingService> holder(sources());

    // On Linux the nice value belongs to the single thread, and lowering it again can need
    // privileges. Each key is therefore tried on a thread of its own, which starts with this
    // thread's value and leaves the test's thread unchanged. The join comes before the result is
    // read.
    auto niceAfter = [](const char* key) {
        int nice = 0;
        std::thread([&] {
            System::Process::SetThreadPriority(key);
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        }).join();
        return nice;
    };
    const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // A step below the program's own priority, also when the program was started under nice.
    EXPECT_EQ(niceAfter("Lower"), std::min(normal + 5, 19));
    EXPECT_EQ(niceAfter("Bad"), normal);
    EXPECT_EQ(niceAfter("Unknown"), normal);
    EXPECT_EQ(niceAfter("Missing"), normal);
}
