// The effect registry's menu entries in the user's settings file of the real program, the
// user's scripts among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

using TestSupport::ProgramRun;

namespace {

// section name -> order, for the effect and movement entries of a settings file.
std::map<std::string, int> menuOrders(const std::string& ini)
{
    std::map<std::string, int> orders;
    const std::regex section(R"(^\[((Effect|Movement)\.[^\]]+)\]\r?$)");
    const std::regex order(R"(^order=(-?\d+)\r?$)");
    std::string current;
    size_t begin = 0;
    while (begin < ini.size()) {
        size_t end = ini.find('\n', begin);
        if (end == std::string::npos)
            end = ini.size();
        const std::string line = ini.substr(begin, end - begin);
        std::smatch match;
        if (!line.empty() && line[0] == '[')
            current = std::regex_match(line, match, section) ? match[1].str() : std::string();
        else if (!current.empty() && std::regex_match(line, match, order))
            orders[current] = std::stoi(match[1].str());
        begin = end + 1;
    }
    return orders;
}

} // namespace

TEST(EffectMenus, FirstStartWritesEveryEntryAndASecondKeepsTheUsersChanges)
{
    ProgramRun run;
    // Logging to the file is how the test sees the start finish.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    ASSERT_EQ(run.exitCode(), 0) << run.standardError();

    std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    const auto orders = menuOrders(ini);
    // The built-in kinds and movements, then the two animation scripts of the installation.
    ASSERT_EQ(orders.size(), 92u) << ini;
    std::set<int> values;
    for (const auto& [section, order] : orders)
        values.insert(order);
    EXPECT_EQ(values.size(), 92u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 91);
    EXPECT_EQ(orders.at("Effect.点滅"), 90);
    EXPECT_EQ(orders.at("Movement.移動無し"), 0);
    EXPECT_EQ(orders.at("Effect.動画ファイル"), 9);
    EXPECT_EQ(orders.at("Effect.音量調整"), 89);

    // The user moves, relabels and hides an entry; the next start keeps all three.
    const size_t at = ini.find("[Effect.ぼかし]\r\n");
    ASSERT_NE(at, std::string::npos);
    const size_t next = ini.find("\r\n[", at + 1);
    ini.replace(at, (next == std::string::npos ? ini.size() : next + 2) - at,
        "[Effect.ぼかし]\r\nlabel=私の効果\\ぼかし\r\norder=300\r\nhide=1\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", ini);

    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    const std::string after = run.readFile(run.dataFolder() / "tarvok2.ini");
    EXPECT_NE(after.find("[Effect.ぼかし]\r\nlabel=私の効果\\ぼかし\r\norder=300\r\nhide=1\r\n"), std::string::npos)
        << after;
    EXPECT_EQ(menuOrders(after).size(), 92u);
}

// The alias folder holds an alias "x", one an earlier version filed in the folder "Old", and a
// file whose own name is "Old\x" (a "\" is a name character on this system). Each alias keeps
// its own settings section; the file named "Old\x" is no alias the menus can file (its name
// would read as the folder "Old"), so it is refused with the error box and takes no section.
TEST(EffectMenus, AliasesInTheAliasFolderKeepTheirOwnSettings)
{
    ProgramRun run;
    const std::string figure = "[Object]\r\nframe=0,19\r\n[Object.0]\r\neffect.name=図形\r\n"
                               "[Object.1]\r\neffect.name=標準描画\r\n";
    const auto aliases = run.dataFolder() / "Alias";
    run.writeFile(aliases / "x.object", figure);
    run.writeFile(aliases / "Old" / "x.object", figure);
    run.writeFile(aliases / "Old\\x.object", figure);
    const std::string top = "[Effect.object.x]\r\nlabel=Mine\r\norder=400\r\nhide=0\r\n";
    const std::string legacy = "[Effect.object.Old\\x]\r\nlabel=Legacy\r\norder=401\r\nhide=1\r\n";
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n" + top + legacy);
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    size_t registered = 0;
    for (size_t at = log.find("register alias [x]\n"); at != std::string::npos;
         at = log.find("register alias [x]\n", at + 1))
        ++registered;
    EXPECT_EQ(registered, 2u) << log;
    EXPECT_NE(log.find("show error dialog.\nFailed to register alias. [Old\\x]"), std::string::npos) << log;
    const std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    EXPECT_NE(ini.find(top), std::string::npos) << ini;
    EXPECT_NE(ini.find(legacy), std::string::npos) << ini;
    EXPECT_EQ(ini.find("[Effect.object.Old\\x]"), ini.rfind("[Effect.object.Old\\x]")) << ini;
}

// The user's scripts as the start finds them: those of a sub-folder are filed under its name,
// those of the script folder itself under none, and a "--label" line beats both; a folder
// inside a sub-folder is never visited. Names share one space across the kinds, the newer
// files before the legacy ones and the object scripts first, while movements have their own:
// each name taken twice shows the error box once. A file the user has not trusted is asked
// about (automation refuses it) and then left out without an error.
TEST(EffectMenus, ScriptsAreFiledUnderTheirSubFolderAndTheFirstOfANameWins)
{
    ProgramRun run;
    const auto scripts = run.dataFolder() / "Script";
    const std::vector<std::pair<std::string, std::string>> files = {{"fx/Glow.anm2", "obj.ox = 1\n"},
        {"Top.anm2", "obj.ox = 2\n"}, {"fx/Lab.anm2", "--label:ラベル\nobj.ox = 3\n"}, {"a/b/Deep.anm2", "obj.ox = 4\n"},
        {"x.anm2", "obj.ox = 5\n"}, {"x.anm", "obj.ox = 6\n"}, {"y.obj2", "obj.load(\"figure\", \"四角形\")\n"},
        {"y.anm2", "obj.ox = 7\n"}, {"y.tra2", "return 0\n"}, {"Untrusted.anm2", "obj.ox = 8\n"}};
    std::string trust;
    for (const auto& [name, text] : files) {
        const std::filesystem::path file = scripts / name;
        run.writeFile(file, text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::string key = name;
        std::replace(key.begin(), key.end(), '/', '\\');
        if (name != "Untrusted.anm2" && name != "a/b/Deep.anm2")
            trust += "[" + key + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(file.string()) + "\r\n";
    }
    for (const char* folder : {"", "fx", "a", "a/b"})
        std::filesystem::permissions(scripts / folder, std::filesystem::perms::owner_all);
    run.writeFile(run.dataFolder() / "module.ini", trust);
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());

    const std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    auto label = [&](const std::string& section) {
        const size_t at = ini.find("[" + section + "]\r\nlabel=");
        return at == std::string::npos ? std::string("(none)")
                                       : ini.substr(at + section.size() + 10, ini.find("\r\n", at + section.size() + 10) - at - section.size() - 10);
    };
    EXPECT_EQ(label("Effect.Glow"), "fx");
    EXPECT_EQ(label("Effect.Top"), "");
    EXPECT_EQ(label("Effect.Lab"), "ラベル");
    EXPECT_EQ(label("Movement.y"), "");
    EXPECT_EQ(label("Effect.Deep"), "(none)");
    EXPECT_EQ(label("Effect.Untrusted"), "(none)");
    const auto orders = menuOrders(ini);
    EXPECT_LT(orders.at("Effect.y"), orders.at("Effect.Top"));
    EXPECT_LT(orders.at("Effect.Top"), orders.at("Effect.x"));
    EXPECT_LT(orders.at("Effect.x"), orders.at("Movement.y"));
    EXPECT_LT(orders.at("Movement.y"), orders.at("Effect.Glow"));

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    for (const char* name : {"x", "y"}) {
        const std::string box = std::string("show error dialog.\nFailed to register effect. [") + name + "]";
        EXPECT_NE(log.find(box), std::string::npos) << log;
        EXPECT_EQ(log.find(box), log.rfind(box)) << log;
    }
    EXPECT_NE(log.find("Untrusted.anm2"), std::string::npos) << "the untrusted file was not asked about";
    EXPECT_EQ(log.find("register effect [Untrusted]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to register effect. [Untrusted]"), std::string::npos) << log;
}
