// The timeline's "プラグイン" submenus with a trusted general plugin loaded at start-up: its
// object entries on the object menu, its layer entries on the empty-space menu, each run
// as the plugin's own callback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "component/TimelineFixture.h"
#include "platform/os/FileTrust.h"
#include "system/Logger.h"
#include "window/Menu.h"

namespace fs = std::filesystem;
using namespace TimelineTest;

namespace {

// The sample in the data folder of this test executable, trusted; gone again afterwards.
class TimelinePluginMenu : public TimelineFixture {
protected:
    void SetUp() override
    {
        data = fs::path(std::getenv("XDG_DATA_HOME")) / "tarvok2";
        fs::create_directories(data / "Plugin");
        fs::permissions(data / "Plugin", fs::perms::owner_all);
        const fs::path plugin = data / "Plugin" / "general_sample.tvx2";
        fs::copy_file(fs::path(TARVOK2_SAMPLE_DIR) / "general_sample.tvx2", plugin, fs::copy_options::overwrite_existing);
        fs::permissions(plugin, fs::perms::owner_all);
        std::ofstream(data / "module.ini", std::ios::binary)
            << "[general_sample.tvx2]\r\ntrust=1\r\nsha256=" << Platform::sha256OfFile(plugin.string()) << "\r\n";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove(data / "Plugin" / "general_sample.tvx2", ec);
        fs::remove(data / "module.ini", ec);
        TimelineFixture::TearDown();
    }
    fs::path data;
};

TEST_F(TimelinePluginMenu, PluginSubmenusRunThePluginsEntries)
{
    // Nothing at layer 0, frame 0: the sample's own edit finds nothing to move.
    run({{1, 100, 199}}, [&] {
        const auto v = rows().view();
        int32_t frame = 0;
        const auto objectMenu = rows().contextMenu(v.px(120), 40, frame);
        const Window::MenuEntry* plugins = menuEntry(objectMenu, u"プラグイン");
        ASSERT_TRUE(plugins);
        ASSERT_EQ(plugins->submenu.size(), 1u);
        EXPECT_EQ(plugins->submenu.front().text, u"Sample object entry");
        plugins->submenu.front().action();
        scene().selection.clear();

        const auto emptyMenu = rows().contextMenu(v.px(400), 10, frame);
        plugins = menuEntry(emptyMenu, u"プラグイン");
        ASSERT_TRUE(plugins);
        ASSERT_EQ(plugins->submenu.size(), 1u);
        EXPECT_EQ(plugins->submenu.front().text, u"Sample layer entry");
        plugins->submenu.front().action();
        settle();

        // The plugin's logger writes into the program's log.
        std::string log;
        for (const auto& line : System::Logger::get()->copyViewLines())
            log += line.text + "\n";
        EXPECT_NE(log.find("[Plugin::general_sample.tvx2] object entry ran"), std::string::npos) << log;
        EXPECT_NE(log.find("[Plugin::general_sample.tvx2] layer entry ran"), std::string::npos) << log;
    });
}

} // namespace
