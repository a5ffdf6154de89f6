// The effect registry's menu entries in the user's settings file of the real program.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "app/ProgramRun.h"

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
