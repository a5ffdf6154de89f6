// General plugins loaded by the real program in automation mode: the trust list decides
// what loads, the sample edits the project from its own thread and keeps data in it, and a
// plugin that crashes is disabled while the program runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

const fs::path kSamples = TARVOK2_SAMPLE_DIR;

// A 64 x 48 scene with one figure on layer 0, frames 0 to 29.
const char kProject[] =
    "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
    "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
    "video.scale=1\r\naudio.rate=48000\r\n"
    "[0]\r\nlayer=0\r\nframe=0,29\r\n"
    "[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";

struct PluginRun {
    ProgramRun program;
    fs::path pluginFolder = program.dataFolder() / "Plugin";

    // Copies a sample into the plugin folder; trusted adds its entry with its digest.
    fs::path install(const std::string& sample, bool trusted, const std::string& digest = {})
    {
        fs::create_directories(pluginFolder);
        const fs::path target = pluginFolder / sample;
        fs::copy_file(kSamples / sample, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        if (trusted)
            trust += "[" + sample + "]\r\ntrust=1\r\nsha256="
                + (digest.empty() ? Platform::sha256OfFile(target.string()) : digest) + "\r\n";
        return target;
    }

    std::string trust;

    // Runs the program on the project until the log holds `until`, then ends it with SIGTERM.
    std::string run(const std::string& until)
    {
        program.writeFile(program.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n");
        if (!trust.empty())
            program.writeFile(program.dataFolder() / "module.ini", trust);
        const fs::path project = program.root / "p.tvp2";
        program.writeFile(project, kProject);
        program.start({QString::fromStdString(project.string())});
        const fs::path logs = program.dataFolder() / "Log";
        EXPECT_TRUE(program.waitForLog(logs, until, 60000)) << program.standardError();
        EXPECT_TRUE(program.terminate(60000));
        EXPECT_FALSE(program.crashed()) << program.standardError();
        EXPECT_EQ(program.exitCode(), 0) << program.standardError();
        return program.allLogText(logs);
    }

    std::string resume() const
    {
        const fs::path path = program.dataFolder() / "resume.tvp2";
        return fs::exists(path) ? program.readFile(path) : std::string();
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(PluginProgram, TrustedSampleEditsFromItsThreadAndKeepsProjectData)
{
    PluginRun run;
    const fs::path plugin = run.install("general_sample.tvx2", true);
    const std::string log = run.run("object moved by an edit section");

    EXPECT_TRUE(contains(log, "register common plugin [" + plugin.string() + "]")) << log;
    EXPECT_TRUE(contains(log, "[PLUGIN] [Plugin::general_sample.tvx2] general sample registered")) << log;
    EXPECT_FALSE(contains(log, "スクリプト・プラグインの追加")) << log;

    const std::string project = run.resume();
    // Moved to layer 1 at frame 10, same length, X written in the same section.
    EXPECT_TRUE(contains(project, "layer=1\r\nframe=10,39\r\n")) << project;
    EXPECT_TRUE(contains(project, "X=12.5")) << project;
    // The save handler's three bytes as the plugin's own section.
    EXPECT_TRUE(contains(project, "[plugin.0]\r\nplugin.name=general_sample\r\nk=0aff00\r\n")) << project;
}

TEST(PluginProgram, UntrustedOrChangedFilesAreAskedAboutAndNotLoaded)
{
    for (const bool changed : {false, true}) {
        PluginRun run;
        run.install("general_sample.tvx2", changed, std::string(64, '0'));
        const std::string log = run.run("startup finished.");
        EXPECT_TRUE(contains(log, "スクリプト・プラグインの追加")) << log;
        EXPECT_TRUE(contains(log, "general_sample.tvx2")) << log;
        EXPECT_FALSE(contains(log, "register common plugin")) << log;
        EXPECT_FALSE(contains(log, "LoadLibrary")) << log;
        EXPECT_FALSE(contains(run.resume(), "plugin.name")) << run.resume();
        // Declined: nothing new is recorded.
        const std::string list = run.program.readFile(run.program.dataFolder() / "module.ini");
        EXPECT_EQ(contains(list, "general_sample.tvx2"), changed) << list;
        EXPECT_FALSE(contains(list, "trust=1\r\nsha256=" + Platform::sha256OfFile((run.pluginFolder /
            "general_sample.tvx2").string()))) << list;
    }
}

TEST(PluginProgram, AFileOthersCanWriteIsRefusedWithoutAQuestion)
{
    PluginRun run;
    const fs::path plugin = run.install("general_sample.tvx2", true);
    fs::permissions(plugin, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    const std::string log = run.run("startup finished.");
    EXPECT_TRUE(contains(log, "file refused (writable by other users)")) << log;
    EXPECT_FALSE(contains(log, "スクリプト・プラグインの追加")) << log;
    EXPECT_FALSE(contains(log, "register common plugin")) << log;
}

// A crash in RegisterPlugin, in a project load handler or in an edit callback: one ERROR
// line naming the place and the plugin, shown once, the library disabled (its save handler
// skipped with a warning) and the program goes on to a clean exit.
TEST(PluginProgram, ACrashingPluginIsDisabledAndTheProgramRunsOn)
{
    const struct {
        const char* where;
        const char* call;
    } cases[] = {
        {"register", "(void(*)(HOST_APP_TABLE*))proc() structured exception in Plugin::CommonPluginService::registerPlugin()"},
        {"load", "funcProjectLoad() structured exception in Plugin::CommonPluginService::registerProjectLoadHandler::funcProjectLoad()"},
        {"edit", "callback() structured exception in Plugin::CommonPluginService::callEditSection()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        PluginRun run;
        run.install("crash_sample.tvx2", true);
        run.install("general_sample.tvx2", true);
        run.program.environment.insert("TARVOK2_SAMPLE_CRASH", c.where);
        const std::string log = run.run("object moved by an edit section");

        EXPECT_TRUE(contains(log, c.call)) << log;
        EXPECT_TRUE(contains(log, "Module: crash_sample.tvx2 Plugin:")) << log;
        size_t errors = 0;
        for (size_t at = log.find("structured exception in"); at != std::string::npos;
             at = log.find("structured exception in", at + 1))
            ++errors;
        EXPECT_EQ(errors, 1u) << log;
        // Shown once (automation logs the box), then skipped.
        EXPECT_TRUE(contains(log, "plugin disabled for this session [crash_sample.tvx2]")) << log;
        EXPECT_TRUE(contains(log, "funcProjectSave() skipped: the plugin is disabled after a fault")) << log;
        EXPECT_FALSE(contains(run.resume(), "saved=yes")) << run.resume();
        // The other plugin was not harmed.
        EXPECT_TRUE(contains(run.resume(), "k=0aff00")) << run.resume();
    }
}

} // namespace
