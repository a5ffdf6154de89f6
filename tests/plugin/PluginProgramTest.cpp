// General plugins loaded by the real program in automation mode: the trust list decides
// what loads, the sample edits the project from its own thread and keeps data in it, and a
// plugin that crashes is disabled while the program runs on.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProgramRun.h"
#include "app/RunMarker.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"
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
    fs::path install(const std::string& sample, bool trusted, const std::string& digest = {},
        const fs::path& from = kSamples)
    {
        fs::create_directories(pluginFolder);
        // Whatever the umask: a folder others can write would be refused.
        fs::permissions(pluginFolder, fs::perms::owner_all);
        const fs::path target = pluginFolder / sample;
        fs::copy_file(from / sample, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        if (trusted)
            trust += "[" + sample + "]\r\ntrust=1\r\nsha256="
                + (digest.empty() ? Platform::sha256OfFile(target.string()) : digest) + "\r\n";
        return target;
    }

    std::string trust;
    std::string projectText = kProject;

    // Runs the program on the project until the log holds `until`, then ends it with SIGTERM.
    // Settings the run starts with, after the logger and edit sections.
    std::string settings;

    std::string run(const std::string& until)
    {
        start(until);
        return stop();
    }

    // Starts the program on the project and waits until the log holds `until`.
    void start(const std::string& until)
    {
        program.writeFile(program.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n" + settings);
        if (!trust.empty())
            program.writeFile(program.dataFolder() / "module.ini", trust);
        const fs::path project = program.root / "p.tvp2";
        program.writeFile(project, projectText);
        program.start({QString::fromStdString(project.string())});
        EXPECT_TRUE(program.waitForLog(program.dataFolder() / "Log", until, 60000)) << program.standardError();
    }

    // Ends the program with SIGTERM; its log.
    std::string stop()
    {
        const fs::path logs = program.dataFolder() / "Log";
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
    run.start("object moved by an edit section");
    // The copy a crash would leave is written a moment after the edit, with the data the
    // save handler keeps, as every other copy of the project is.
    std::string snapshot;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        for (const auto& entry : fs::directory_iterator(run.program.dataFolder()))
            if (entry.path().filename().string().starts_with("snapshot-"))
                snapshot = run.program.readFile(entry.path());
        return contains(snapshot, "layer=1\r\nframe=10,39\r\n");
    }, 60000)) << snapshot;
    EXPECT_TRUE(contains(snapshot, "[plugin.0]\r\nplugin.name=general_sample\r\nk=0aff00\r\n")) << snapshot;
    const std::string log = run.stop();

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

TEST(PluginProgram, ProjectDataIsHandedBackToTheLoadHandler)
{
    PluginRun run;
    run.install("general_sample.tvx2", true);
    run.projectText += "[plugin.0]\r\nplugin.name=general_sample\r\nk=0aff00\r\n";
    const std::string log = run.run("object moved by an edit section");
    EXPECT_TRUE(contains(log, "[INFO] [Plugin::general_sample.tvx2] project data read back")) << log;
}

// Brackets and "=" in a filter's name: it registers as an effect, and its menu settings
// are kept under a section of that name.
TEST(PluginProgram, AFilterWhoseNameHoldsBracketsLoads)
{
    PluginRun run;
    run.install("loader_bracket.tvf2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
    const std::string log = run.run("startup finished.");
    EXPECT_TRUE(contains(log, "register filter plugin [fixture [a=b]]")) << log;
    EXPECT_TRUE(contains(log, "register effect [fixture [a=b]]")) << log;
    EXPECT_FALSE(contains(log, "Failed to register")) << log;
    const std::string settings = run.program.readFile(run.program.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(contains(settings, "[Effect.fixture [a=b]]\r\nlabel=加工\r\n")) << settings;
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

// Each way a library of the plugin folder fails to load, in one start-up: the error box
// of the filter service names the failure, the place and the plugin, a fault inside the
// table getter is the guarded call's report with the library as its module (a jump to an
// address no module holds names none), and start-up goes on to the end.
TEST(PluginProgram, EachWayALibraryFailsToLoadIsShownAndStartUpGoesOn)
{
    PluginRun run;
    const struct {
        const char* variant;
        std::string shown;
    } cases[] = {
        {"refuse", "initialize plugin failed\n\n[Note]\nPlugin: "},
        {"no_getter", "GetProcAddress() failed."},
        {"null_table", "plugin table not returned"},
        {"fault", "(FILTER_PLUGIN_TABLE* (*)())proc() structured exception\n\n[Note]\nCode: 0x0000000B\nAddress 0x"},
        {"jump", "(FILTER_PLUGIN_TABLE* (*)())proc() structured exception\n\n[Note]\nCode: 0x0000000B\n"
                 "Address 0x0000000000000010\nModule: unknown\n"},
    };
    for (const auto& c : cases)
        run.install("loader_" + std::string(c.variant) + ".tvf2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
    const std::string log = run.run("startup finished.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string path = (run.pluginFolder / ("loader_" + std::string(c.variant) + ".tvf2")).string();
        EXPECT_TRUE(contains(log, "[Plugin::FilterPlugin::FilterPlugin] LoadLibrary: " + path)) << log;
        const size_t box = log.find("message box [Tarvok Plenar2]\nFailed to register filter plugin.\n\n" + c.shown);
        ASSERT_NE(box, std::string::npos) << log;
        // The box's text runs to the next line of the log, which starts with its date.
        size_t end = box;
        while ((end = log.find("\n[", end + 1)) != std::string::npos && !std::isdigit(uint8_t(log[end + 2]))) {
        }
        const std::string text = log.substr(box, end - box);
        EXPECT_TRUE(contains(text, "Plugin::FilterPlugin::FilterPlugin()")) << text;
        EXPECT_TRUE(contains(text, path)) << text;
    }
    EXPECT_TRUE(contains(log, "(FILTER_PLUGIN_TABLE* (*)())proc() structured exception in Plugin::FilterPlugin::FilterPlugin() "
                              "[Code: 0x0000000B Address: 0x")) << log;
    EXPECT_TRUE(contains(log, " Module: loader_fault.tvf2 Plugin: " + (run.pluginFolder / "loader_fault.tvf2").string() + "]"))
        << log;
    EXPECT_FALSE(contains(log, "register filter plugin [")) << log;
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

// abort() inside a guarded call (a plugin's failed assertion) is contained as a crash is: one
// ERROR line, the plugin disabled, the program on to a clean exit.
TEST(PluginProgram, APluginThatAbortsIsDisabledLikeOneThatCrashes)
{
    PluginRun run;
    run.install("crash_sample.tvx2", true);
    run.program.environment.insert("TARVOK2_SAMPLE_CRASH", "load");
    run.program.environment.insert("TARVOK2_SAMPLE_CRASH_HOW", "abort");
    const std::string log = run.run("startup finished.");
    EXPECT_TRUE(contains(log, "funcProjectLoad() structured exception in "
                              "Plugin::CommonPluginService::registerProjectLoadHandler::funcProjectLoad() "
                              "[Code: 0x00000006")) << log;
    const size_t line = log.find("[Code: 0x00000006");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_TRUE(contains(log.substr(line, log.find('\n', line) - line), "Plugin: crash_sample]")) << log;
    EXPECT_TRUE(contains(log, "plugin disabled for this session [crash_sample.tvx2]")) << log;
}


// SIGTERM while a plugin loops on the main thread: the loop is ended as a fault would end it
// and the program then ends in order, its settings written and its marker gone. A plugin
// that takes no signal either is not waited for: the program ends all the same, saying why
// in its log, and leaves its marker for the next start to recover from.
TEST(PluginProgram, SigtermEndsTheProgramWhileAPluginLoopsOnTheMainThread)
{
    for (const char* how : {"loop", "deaf"}) {
        SCOPED_TRACE(how);
        PluginRun run;
        run.install("crash_sample.tvx2", true);
        run.program.environment.insert("TARVOK2_SAMPLE_CRASH", "load");
        run.program.environment.insert("TARVOK2_SAMPLE_CRASH_HOW", how);
        run.program.writeFile(run.program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
        run.program.writeFile(run.program.dataFolder() / "module.ini", run.trust);
        const fs::path project = run.program.root / "p.tvp2";
        run.program.writeFile(project, kProject);
        run.program.start({QString::fromStdString(project.string())});
        const fs::path logs = run.program.dataFolder() / "Log";
        // The load handler runs right after the project's file is read.
        ASSERT_TRUE(run.program.waitForLog(logs, "register common plugin", 60000)) << run.program.standardError();
        ASSERT_TRUE(run.program.terminate(60000)) << "still running after SIGTERM";
        const std::string log = run.program.allLogText(logs);
        if (std::string(how) == "loop") {
            const std::string settings = run.program.readFile(run.program.dataFolder() / "tarvok2.ini");
            EXPECT_TRUE(contains(settings, "[Player]")) << settings;
            EXPECT_FALSE(run.program.crashed()) << run.program.standardError();
            EXPECT_EQ(run.program.exitCode(), 0);
            EXPECT_TRUE(contains(log, "funcProjectLoad() structured exception")) << log;
            EXPECT_TRUE(contains(log, "[Code: 0x0000000F")) << log;
            EXPECT_TRUE(contains(log, "shutdown started.")) << log;
            EXPECT_FALSE(TestSupport::hasRunningMarker(run.program.dataFolder()));
        } else {
            EXPECT_TRUE(run.program.crashed());
            EXPECT_TRUE(contains(log, "the main thread does not answer")) << log;
            EXPECT_TRUE(TestSupport::hasRunningMarker(run.program.dataFolder()));
        }
    }
}

// A general plugin's import and export entries are items of the File menu's submenus and
// run its callbacks as edit sections.
TEST(PluginProgram, ImportAndExportEntriesAreInTheFileMenu)
{
    PluginRun run;
    run.install("general_sample.tvx2", true);
    const fs::path answers = run.program.root / "answers.json";
    run.program.writeFile(answers, "[{\"show\": [\"ファイル\", \"インポート\"]}, {\"show\": [\"ファイル\", \"エクスポート\"]},"
        "{\"menu\": [\"ファイル\", \"インポート\", \"Sample import\"]},"
        "{\"menu\": [\"ファイル\", \"エクスポート\", \"Sample export\"]}]");
    run.program.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString(answers.string()));
    const std::string log = run.run("export entry ran");
    EXPECT_TRUE(contains(log, "automation menu [ファイル>インポート]\nSample import")) << log;
    EXPECT_TRUE(contains(log, "automation menu [ファイル>エクスポート]\nSample export")) << log;
    EXPECT_TRUE(contains(log, "[PLUGIN] [Plugin::general_sample.tvx2] import entry ran")) << log;
    EXPECT_FALSE(contains(log, "automation menu not found")) << log;
}

// A plugin's own thread asks for a section whose value the item refuses: the main thread
// runs it, shows the failure in the error box and goes on, and call_edit_section tells the
// plugin that its section ran. Project data that thread writes is refused: the project's
// map is the main thread's.
TEST(PluginProgram, ASectionEndedByARefusedValueIsShownAndReportedAsRun)
{
    PluginRun run;
    run.install("editentry_fixture.tvx2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
    run.program.environment.insert("TARVOK2_FIXTURE_THREAD", "1");
    const std::string log = run.run("from the thread");
    EXPECT_TRUE(contains(log, "[Plugin::editentry_fixture.tvx2] project data refused from the thread")) << log;
    EXPECT_FALSE(contains(run.resume(), "from_thread")) << run.resume();
    EXPECT_TRUE(contains(log, "[Plugin::editentry_fixture.tvx2] call_edit_section returned true")) << log;
    const size_t box = log.find("message box [");
    ASSERT_NE(box, std::string::npos) << log;
    EXPECT_TRUE(contains(log.substr(box), "invalid number: abc")) << log;
    EXPECT_FALSE(contains(log, "プロジェクトをバックアップしてアプリケーションを終了します")) << log;
    // Y as it was.
    EXPECT_TRUE(contains(run.resume(), "Y=0.0")) << run.resume();
}

// The process running the installation's own executable other than the one the test
// started: the program that the install relaunched. 0 when there is none.
pid_t relaunchedProgram(const fs::path& executable)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        if (fs::read_symlink(entry.path() / "exe", linkError) == executable)
            return pid_t(std::stol(name));
    }
    return 0;
}

// Starts the program on the small project with the file dropped on it and the install
// prompt answered with the button, then the further steps; the answers file.
fs::path startWithDrop(ProgramRun& program, const fs::path& dropped, const std::string& button,
    const std::string& furtherSteps = {})
{
    const fs::path answers = program.root / "answers.json";
    program.writeFile(answers, "[{\"drop\": [\"" + dropped.string() + "\"]},"
        "{\"dialog\": \"プラグイン・スクリプトのインストール\", \"button\": \"" + button + "\"}"
        + furtherSteps + "]");
    program.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString(answers.string()));
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    program.start({QString::fromStdString(project.string())});
    return answers;
}

// A plugin file dropped on the preview: the install prompt (answered by the run), a
// private copy put in place at shutdown, and the program starting again with "-restart",
// which opens the restart project and loads the plugin without asking. Declining
// installs nothing and the program goes on.
TEST(PluginProgram, ADroppedPluginIsInstalledAndLoadsAfterTheRestart)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        PluginRun run;
        ProgramRun& program = run.program;
        const fs::path dropped = program.root / "downloads" / "filter_sample.tvf2";
        fs::create_directories(dropped.parent_path());
        fs::copy_file(kSamples / "filter_sample.tvf2", dropped);
        const fs::path answers = startWithDrop(program, dropped, accept ? "OK" : "Cancel");
        // The steps end the run: the install ends the loop, a declined drop leaves the
        // window to close after the last step.
        // The relaunched program keeps the pipes of this one's output: it must outlive them.
        ASSERT_TRUE(program.waitForExit(60000)) << program.standardError();
        // The relaunched program takes no drop again: it only lists a menu, then closes.
        program.writeFile(answers, "[{\"show\": [\"ファイル\"]}]");
        EXPECT_EQ(program.exitCode(), 0) << program.standardError();

        const fs::path logs = program.dataFolder() / "Log";
        const fs::path installed = run.pluginFolder / "filter_sample.tvf2";
        if (!accept) {
            const std::string log = program.allLogText(logs);
            EXPECT_TRUE(contains(log, "message box [プラグイン・スクリプトのインストール]")) << log;
            EXPECT_TRUE(contains(log, dropped.string() + "\n(インストールしない)")) << log;
            EXPECT_FALSE(contains(log, "option : restart")) << log;
            EXPECT_FALSE(fs::exists(installed));
            EXPECT_FALSE(contains(program.readFile(program.dataFolder() / "module.ini"), "filter_sample"));
            continue;
        }
        // Wait for the relaunched program to load the plugin and end by itself.
        QElapsedTimer timer;
        timer.start();
        pid_t second = 0;
        while (timer.elapsed() < 60000) {
            second = relaunchedProgram(fs::canonical(program.root / "tarvok2"));
            if (!second && contains(program.allLogText(logs), "option : restart"))
                break;
            QThread::msleep(50);
        }
        if (second) {
            ::kill(second, SIGKILL);
            ADD_FAILURE() << "the relaunched program did not end";
        }
        const std::string log = program.allLogText(logs);
        EXPECT_TRUE(contains(log, dropped.string() + "\n(このプラグイン・スクリプトを信頼して使用する)")) << log;
        EXPECT_TRUE(contains(log, "install : " + installed.string())) << log;
        EXPECT_TRUE(contains(log, "option : restart")) << log;
        EXPECT_TRUE(contains(log, "register filter plugin [")) << log;
        EXPECT_FALSE(contains(log, "スクリプト・プラグインの追加")) << log;
        EXPECT_FALSE(contains(log, "[ERROR]")) << log;
        ASSERT_TRUE(fs::exists(installed));
        const std::string list = program.readFile(program.dataFolder() / "module.ini");
        EXPECT_TRUE(contains(list, "[filter_sample.tvf2]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(installed.string())))
            << list;
        // The restart project was opened and removed; the dropped file is untouched.
        EXPECT_FALSE(fs::exists(program.dataFolder() / "restart.tvp2"));
        EXPECT_TRUE(fs::exists(dropped));
    }
}

// When the restart copy of the project cannot be written (here a folder stands in its
// place), restarting would come back without the user's edits: the program asks, keeps
// them by default, installs nothing and goes on.
TEST(PluginProgram, AnInstallWhoseRestartCopyCannotBeSavedKeepsTheEdits)
{
    PluginRun run;
    ProgramRun& program = run.program;
    const fs::path dropped = program.root / "downloads" / "filter_sample.tvf2";
    fs::create_directories(dropped.parent_path());
    fs::copy_file(kSamples / "filter_sample.tvf2", dropped);
    fs::create_directories(program.dataFolder() / "restart.tvp2");
    startWithDrop(program, dropped, "OK", ",{\"show\": [\"ファイル\"]}");
    ASSERT_TRUE(program.waitForExit(60000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    const std::string log = program.allLogText(program.dataFolder() / "Log");
    EXPECT_TRUE(contains(log, "再起動用のプロジェクトを保存できませんでした")) << log;
    EXPECT_TRUE(contains(log, "install cancelled")) << log;
    // The run went on to its last step instead of quitting for the install.
    EXPECT_TRUE(contains(log, "automation menu [ファイル]")) << log;
    EXPECT_FALSE(contains(log, "option : restart")) << log;
    EXPECT_FALSE(fs::exists(run.pluginFolder / "filter_sample.tvf2"));
    EXPECT_EQ(relaunchedProgram(fs::canonical(program.root / "tarvok2")), 0);
}

// A plugin's own window becomes a docked pane under X11 (its placement kept like every
// pane's); where windows cannot be embedded, a warning and the program goes on.
TEST(PluginProgram, APluginWindowBecomesAPaneOnX11)
{
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
    QString display;
    if (xvfb.waitForStarted(10000) && xvfb.waitForReadyRead(10000))
        display = ":" + QString::fromUtf8(xvfb.readLine()).trimmed();
    for (const bool x11 : {true, false}) {
        if (x11 && display.size() < 2) {
            ADD_FAILURE() << "no Xvfb to test with";
            continue;
        }
        SCOPED_TRACE(x11 ? "xcb" : "offscreen");
        PluginRun run;
        run.install("window_fixture.tvx2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
        // Shown from the start, so that it is laid out and drawn.
        run.settings = "[Window.Fixture window]\r\nhide=0\r\n";
        if (x11) {
            run.program.environment.insert("QT_QPA_PLATFORM", "xcb");
            run.program.environment.insert("DISPLAY", display);
        } else {
            run.program.environment.remove("DISPLAY");
        }
        const std::string log = run.run("startup finished.");
        EXPECT_EQ(contains(log, "register window client [Fixture window]"), x11) << log;
        EXPECT_EQ(contains(log, "window client not embedded [Fixture window]"), !x11) << log;
        EXPECT_EQ(contains(log, "show window client [Fixture window]"), x11) << log;
        const std::string settings = run.program.readFile(run.program.dataFolder() / "tarvok2.ini");
        EXPECT_TRUE(contains(settings, "[Window.Fixture window]")) << settings;
        EXPECT_FALSE(contains(log, "[ERROR]")) << log;
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

// The rows of the screen inside a rectangle that are white (the fixture's window) over at
// least half its width: their bounds, null when there are none.
QRect whiteBounds(const QImage& screen, const QRect& inside)
{
    QRect found;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int left = -1, right = -1;
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (TestSupport::near(screen.pixel(x, y), 255, 255, 255, 2)) {
                left = left < 0 ? x : left;
                right = x;
            }
        if (left >= 0 && right - left + 1 >= inside.width() / 2)
            found |= QRect(left, y, right - left + 1, 1);
    }
    return found;
}

// A plugin's window is laid into its pane as a person sees it: docked, below the pane's title
// header (the title header's rows stand between it and what lies above); floating, over the
// whole client area of the pane's own window, with nothing of it left in the main window.
TEST(PluginProgram, APluginWindowFillsItsPaneBelowTheHeaderDockedOrFloating)
{
    using namespace TestSupport;
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // Only the plugin's pane shows anything white: the preview and the file list are hidden.
    const std::string quiet = "[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n[Window.preview]\r\nhide=1\r\n"
                              "[Window.explorer:1]\r\nhide=1\r\n";
    const struct {
        const char* name;
        std::string place;
    } cases[] = {
        {"docked", "[Window.Fixture window]\r\nhide=0\r\n"},
        {"floating", "[Window.Fixture window]\r\nhide=0\r\nfloating=1\r\nx=300\r\ny=760\r\nw=600\r\nh=280\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool floating = std::string(c.name) == "floating";
        PluginRun run;
        run.install("window_fixture.tvx2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
        run.settings = quiet + c.place;
        run.program.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.program.environment.insert("DISPLAY", server.display);
        // The title headers in a colour nothing else has.
        run.program.writeFile(run.program.dataFolder() / "style.conf", "[Color]\r\nTitleHeader=ff00ff\r\n");
        run.start("show window client [Fixture window]");
        // Framed by the window manager, which gives the client area what the frame leaves.
        auto framed = [&](const QString& title) {
            const QString id = findWindow(server.display, title);
            const WindowPlace place = id.isEmpty() ? WindowPlace() : windowPlace(server.display, id);
            return place.frame != place.client ? place.client : QRect();
        };
        ASSERT_TRUE(waitUntil([&] {
            return !framed("^p\\.tvp2").isNull() && (!floating || !framed("^Fixture window$").isNull());
        })) << "the windows were not shown";
        const QRect main = framed("^p\\.tvp2"), own = floating ? framed("^Fixture window$") : QRect();
        const fs::path png = run.program.root / "screen.png";
        // The plugin's window drawn where it belongs: read once the screen has come to rest.
        QImage screen;
        waitUntil([&] {
            screen = restingScreen(server.display, png);
            return !screen.isNull() && (floating ? whiteBounds(screen, own) == own : !whiteBounds(screen, main).isNull());
        });
        ASSERT_FALSE(screen.isNull()) << "the screen did not come to rest";
        const QRect inMain = whiteBounds(screen, main);
        if (floating) {
            const QRect white = whiteBounds(screen, own);
            EXPECT_EQ(white, own) << "the plugin's window does not fill its floating pane";
            EXPECT_TRUE(inMain.isNull()) << "the plugin's window is drawn in the main window";
        } else {
            ASSERT_FALSE(inMain.isNull()) << "the plugin's window is not shown";
            // Right above the window: the header's rows, as many as the header is high.
            const int x = inMain.center().x();
            int header = 0;
            while (inMain.top() - header - 1 >= main.top()
                && near(screen.pixel(x, inMain.top() - header - 1), 255, 0, 255, 8))
                ++header;
            EXPECT_EQ(header, 22) << "window at " << inMain.top() - main.top() << " in the main window";
        }
        run.stop();
    }
}

// The settings of an output plugin, opened with the save dialog's button, are owned by that
// dialog: the plugin is given the X11 window that carries the dialog's title.
TEST(PluginProgram, AWritersSettingsAreOwnedByTheSaveDialog)
{
    TestSupport::XServer server;
    if (!TestSupport::ScreenSession::usable(server))
        return; // the failure says why
    PluginRun run;
    run.install("owner_fixture.tvo2", true, {}, TARVOK2_TEST_PLUGIN_DIR);
    const fs::path owner = run.program.root / "owner.txt";
    run.program.writeFile(run.program.root / "answers.json",
        R"([{"dialog": "Owner Writer", "press": "設定", "path": ")" + (run.program.root / "out.own").string()
            + R"("}])");
    run.program.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.program.environment.insert("DISPLAY", server.display);
    run.program.environment.insert("TARVOK2_TEST_OWNER_FILE", QString::fromStdString(owner.string()));
    run.program.environment.insert("TARVOK2_AUTOMATION_EXPORT", "Owner Writer");
    run.program.environment.insert(
        "TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.program.root / "answers.json").string()));
    // The export runs once start-up has finished and closes the program at its end.
    run.start("startup finished.");
    EXPECT_TRUE(run.program.waitForExit(60000));
    ASSERT_TRUE(fs::exists(owner)) << "the settings were not opened";
    EXPECT_EQ(run.program.readFile(owner), "Owner Writer");
}

// The trust question and the install of a dropped plugin as a person meets them on an X
// server: at start-up a plugin nobody trusted yet is asked about in its own dialog, whose
// rows are painted in order and which Return does not accept; declined, it is not loaded.
// Then the same file carried from another program onto the preview shows the install hint
// at the cursor, its drop asks in the install form, and the accept button clicked installs
// it: the program ends, and the one it starts again loads the plugin without asking.
TEST(PluginProgram, TheTrustAndInstallDialogsAskAsAPersonSeesThem)
{
    using namespace TestSupport;
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PluginRun run;
    ProgramRun& program = run.program;
    run.install("loader_plain.tvf2", false, {}, TARVOK2_TEST_PLUGIN_DIR);
    const fs::path painted = program.root / "painted.txt";
    program.environment.insert("QT_QPA_PLATFORM", "xcb");
    program.environment.insert("DISPLAY", server.display);
    program.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(painted.string()));
    program.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
    program.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
    // The preview floats beside the main window, where the file is dropped.
    run.settings = "[Window]\r\nx=40\r\ny=40\r\nw=1200\r\nh=700\r\n"
                   "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=400\r\n";
    const fs::path logs = program.dataFolder() / "Log";
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n" + run.settings);
    program.writeFile(program.root / "p.tvp2", kProject);
    program.start({QString::fromStdString((program.root / "p.tvp2").string())});

    // The texts a dialog painted since `from`, in order, one each.
    auto texts = [&](size_t from) {
        std::vector<std::string> out;
        const std::vector<Painted> all = readPainted(painted);
        for (size_t i = from; i < all.size(); ++i)
            if (std::find(out.begin(), out.end(), all[i].text) == out.end())
                out.push_back(all[i].text);
        return out;
    };
    auto shows = [&](const std::vector<std::string>& shown, const std::vector<std::string>& rows) {
        auto at = shown.begin();
        for (const std::string& row : rows)
            if ((at = std::find(at, shown.end(), row)) == shown.end())
                return false;
        return true;
    };
    const std::string accept = "このプラグイン・スクリプトを信頼して使用する";
    const std::vector<std::string> addRows = {"下記のプラグインまたはスクリプトのファイルが追加されています",
        "loader_plain.tvf2", "プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります",
        "信頼できる開発元から提供されていることを確認して使用してください", "※使用しない場合はファイルを削除してください",
        accept, "使用しない"};
    ASSERT_TRUE(waitUntil([&] { return !findWindow(server.display, "^スクリプト・プラグインの追加$").isEmpty(); }))
        << "no trust dialog";
    EXPECT_TRUE(waitUntil([&] { return shows(texts(0), addRows); })) << ::testing::PrintToString(texts(0));
    EXPECT_TRUE(sendInput(server.display, program, {"key", "Return"}));
    EXPECT_FALSE(findWindow(server.display, "^スクリプト・プラグインの追加$").isEmpty()) << "Return accepted";
    const std::optional<Painted> decline = lastPainted(readPainted(painted), "使用しない");
    ASSERT_TRUE(decline);
    sendInput(server.display, program, {"mousemove", QString::number(decline->x + decline->width / 2),
        QString::number(decline->centreY())});
    sendInput(server.display, program, {"click", "1"});
    ASSERT_TRUE(program.waitForLog(logs, "startup finished.", 60000)) << program.standardError();
    ASSERT_FALSE(mainWindowShown(server.display, program, "^p\\.tvp2").isNull());
    EXPECT_FALSE(contains(program.allLogText(logs), "register filter plugin [")) << program.allLogText(logs);
    EXPECT_FALSE(contains(program.readFile(program.dataFolder() / "module.ini"), "loader_plain"));

    // The same bytes, downloaded, carried onto the preview and dropped.
    const fs::path dropped = program.root / "downloads" / "loader_plain.tvf2";
    fs::create_directories(dropped.parent_path());
    fs::copy_file(fs::path(TARVOK2_TEST_PLUGIN_DIR) / "loader_plain.tvf2", dropped);
    QProcess source;
    const QRect from = startDragSource(source, server.display, 100, 800, dropped);
    ASSERT_FALSE(from.isNull()) << "no drag source";
    const size_t beforeHint = readPainted(painted).size();
    struct Input {
        const QString& display;
        ProgramRun& run;
        void input(const QStringList& args) { EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString(); }
    } hand{server.display, program};
    pressAndCarry(hand, from.center(), QPoint(1600, 300));
    EXPECT_TRUE(waitUntil([&] { return lastPainted(readPainted(painted), "プラグイン・スクリプトのインストール", beforeHint).has_value(); }))
        << "no install hint at the cursor";
    const size_t beforeDrop = readPainted(painted).size();
    xdotool(server.display, {"mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(server.display, "^プラグイン・スクリプトのインストール$").isEmpty(); }))
        << "no install dialog";
    const std::vector<std::string> installRows = {"下記のプラグインまたはスクリプトのファイルをインストールします",
        "loader_plain.tvf2", "※インストール後にアプリケーションを再起動します", accept, "インストールしない"};
    EXPECT_TRUE(waitUntil([&] { return shows(texts(beforeDrop), installRows); }))
        << ::testing::PrintToString(texts(beforeDrop));
    const std::optional<Painted> yes = lastPainted(readPainted(painted), accept, beforeDrop);
    ASSERT_TRUE(yes);
    xdotool(server.display, {"mousemove", QString::number(yes->x + yes->width / 2), QString::number(yes->centreY())});
    xdotool(server.display, {"click", "1"});
    EXPECT_TRUE(source.waitForFinished(20000));

    // The program ends for the install; the one it starts again finds the plugin in place and
    // trusted, and is ended here once it has loaded it.
    ASSERT_TRUE(program.waitForExit(60000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    const fs::path executable = fs::canonical(program.root / "tarvok2");
    // The program started again is no child of the run: its log is what shows it. A question
    // would hold its start-up, shown and never answered.
    EXPECT_TRUE(waitUntil([&] { return logCount(program, "startup finished.") == 2; }, 60000));
    if (const pid_t second = relaunchedProgram(executable)) {
        ::kill(second, SIGTERM);
        waitUntil([&] { return relaunchedProgram(executable) == 0; });
    }
    const std::string log = program.allLogText(logs);
    EXPECT_TRUE(contains(log, "option : restart")) << log;
    EXPECT_TRUE(contains(log, "install : " + (run.pluginFolder / "loader_plain.tvf2").string())) << log;
    EXPECT_EQ(logCount(program, "LoadLibrary: " + (run.pluginFolder / "loader_plain.tvf2").string()), 1u) << log;
    EXPECT_TRUE(contains(program.readFile(program.dataFolder() / "module.ini"), "[loader_plain.tvf2]\r\ntrust=1\r\n"));
}

} // namespace
