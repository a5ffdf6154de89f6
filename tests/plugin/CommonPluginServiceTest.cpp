// General plugins loaded in-process from a plugin folder: the trust check before the load,
// the menu entries they register, and what happens once one of them faulted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edit/EditTestSupport.h"
#include "platform/ui/MainThread.h"
#include "plugin/CommonEditAccess.h"
#include "plugin/CommonPluginService.h"
#include "plugin/ModuleService.h"
#include "system/Log.h"

namespace fs = std::filesystem;

namespace {

class GeneralPluginTest : public EditTest::EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            lines.push_back(std::string(type.name) + " [" + source + "] " + text);
        });
        trust.question = [this](const std::u16string&, const std::u16string&, bool) {
            ++questions;
            return answer;
        };
    }
    void TearDown() override
    {
        plugins.reset();
        System::Log::setSink({});
        EditServiceTest::TearDown();
    }

    void install(const char* sample, const fs::path& from = TARVOK2_SAMPLE_DIR)
    {
        const fs::path target = fs::path(data) / "Plugin" / sample;
        fs::copy_file(from / sample, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all);
    }

    size_t countLines(const std::string& part) const
    {
        size_t n = 0;
        for (const auto& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }

    Plugin::ModuleService trust;
    std::unique_ptr<Plugin::CommonPluginService> plugins;
    std::vector<std::string> lines;
    int questions = 0;
    bool answer = true;
};

TEST_F(GeneralPluginTest, DeclinedPluginsAreNotLoaded)
{
    install("crash_sample.tvx2");
    answer = false;
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(plugins->getPlugins().empty());
    EXPECT_EQ(countLines("LoadLibrary"), 0u);
}

TEST_F(GeneralPluginTest, AFaultingMenuEntryIsShownOnceThenSkipped)
{
    install("crash_sample.tvx2");
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    ASSERT_EQ(plugins->getPlugins().size(), 1u);
    ASSERT_EQ(plugins->importMenus().size(), 1u);
    EXPECT_EQ(plugins->importMenus()[0].name, u"Crash on import");
    EXPECT_EQ(countLines("INFO [Plugin::CommonPluginService::registerImportMenu] register import menu [Crash on import]"),
        1u);
    EXPECT_TRUE(plugins->isRegistrationClosed());

    const auto steps = undo->history() ? undo->history()->steps.size() : 0;
    EXPECT_NO_THROW(plugins->importMenuCallback(0));
    EXPECT_TRUE(plugins->getPlugins()[0]->library->isDisabled());
    EXPECT_EQ(countLines("callback() structured exception in Plugin::CommonPluginService::callEditSection()"), 1u);
    EXPECT_EQ(countLines("Module: crash_sample.tvx2 Plugin: crash_sample.tvx2]"), 1u);
    EXPECT_EQ(countLines("show error dialog"), 1u);

    EXPECT_NO_THROW(plugins->importMenuCallback(0));
    EXPECT_EQ(countLines("callback() skipped: the plugin is disabled after a fault"), 1u);
    EXPECT_EQ(countLines("show error dialog"), 1u);
    EXPECT_EQ(countLines("structured exception in"), 1u);
    // The skipped entry began no transaction, so it left no undo step either.
    EXPECT_EQ(undo->history() ? undo->history()->steps.size() : 0, steps);
}

// A section asked for with a callback of a plugin switched off after a fault is skipped, and
// the plugin is told so.
TEST_F(GeneralPluginTest, AnEditSectionOfASwitchedOffPluginIsSkippedAndSaysSo)
{
    install("menu_fixture.tvx2", TARVOK2_TEST_PLUGIN_DIR);
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    ASSERT_EQ(plugins->importMenus().size(), 1u);
    const EDIT_SECTION_CALLBACK callback = plugins->importMenus()[0].callback;
    Platform::openMainThreadQueue();
    EDIT_ACCESS* access = plugins->editAccess().createHandle();
    EXPECT_TRUE(access->call_edit_section(callback));
    plugins->getPlugins()[0]->library->disable();
    EXPECT_FALSE(access->call_edit_section(callback));
    EXPECT_EQ(countLines("callback() skipped: the plugin is disabled after a fault"), 1u);
    Platform::closeMainThreadQueue();
}

// A plugin that is a link is judged by the file it names: one whose folder anybody may write
// is refused, whatever the plugin folder's own rights.
TEST_F(GeneralPluginTest, ALinkToAFileInAFolderOthersCanWriteIsRefused)
{
    const fs::path open = fs::path(data) / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    fs::copy_file(fs::path(TARVOK2_TEST_PLUGIN_DIR) / "menu_fixture.tvx2", open / "menu_fixture.tvx2");
    fs::permissions(open / "menu_fixture.tvx2", fs::perms::owner_all);
    fs::create_symlink(open / "menu_fixture.tvx2", fs::path(data) / "Plugin" / "menu_fixture.tvx2");
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(plugins->getPlugins().empty());
    EXPECT_EQ(countLines("the folder of the file it links to is writable by other users"), 1u);
}

// What runs is the file whose digest the user was asked about: one put in its place after
// the digest (here while the question is open) is not loaded.
TEST_F(GeneralPluginTest, AFileSwappedInAfterItsDigestIsNotTheOneLoaded)
{
    install("menu_fixture.tvx2", TARVOK2_TEST_PLUGIN_DIR);
    const fs::path path = fs::path(data) / "Plugin" / "menu_fixture.tvx2";
    const fs::path other = fs::path(data) / "swapped.tvx2";
    fs::copy_file(fs::path(TARVOK2_SAMPLE_DIR) / "crash_sample.tvx2", other);
    fs::permissions(other, fs::perms::owner_all);
    trust.question = [&](const std::u16string&, const std::u16string&, bool) {
        ++questions;
        fs::rename(other, path);
        return true;
    };
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(plugins->importMenus().size(), 1u);
    EXPECT_EQ(plugins->importMenus()[0].name, u"Import sample");
    EXPECT_EQ(countLines("register import menu [Crash on import]"), 0u);
    // The plugin is still known by its own path in what the log says of it.
    ASSERT_EQ(plugins->getPlugins().size(), 1u);
    EXPECT_EQ(plugins->getPlugins()[0]->library->path(), path.u16string());
}

// The table keeps nothing of the plugin's that may change: a menu name is copied. And once
// start-up is over every table function refuses, as a failure of the plugin's call.
TEST_F(GeneralPluginTest, MenuNamesAreCopiedAndLateRegistrationsRefused)
{
    install("menu_fixture.tvx2", TARVOK2_TEST_PLUGIN_DIR);
    plugins = std::make_unique<Plugin::CommonPluginService>(&trust);
    ASSERT_EQ(plugins->importMenus().size(), 1u);
    EXPECT_EQ(plugins->importMenus()[0].name, u"Import sample");

    const auto& library = plugins->getPlugins().at(0)->library;
    auto* late = reinterpret_cast<void (*)()>(library->symbol("register_late"));
    ASSERT_NE(late, nullptr);
    try {
        Plugin::callPluginFunction([&] { late(); }, "callback", "test", u"menu_fixture.tvx2", library.get());
        ADD_FAILURE() << "registered after start-up";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not register except initialize"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Plugin::CommonPluginService::registerExportMenu"), std::string::npos);
    }
    EXPECT_TRUE(plugins->exportMenus().empty());
    EXPECT_FALSE(library->isDisabled());
}

} // namespace
