// The real program, run headless in automation mode from its own installation folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QProcess>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include "app/ProgramRun.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

const char* const kVerboseLog = "[Logger]\r\nFileLogLevel=1\r\n";

// Every line of a written settings file ends in CR LF and the file has no BOM.
void expectWindowsTextFile(const std::string& text)
{
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
}

bool hasLine(const std::string& text, const std::string& line)
{
    return ("\r\n" + text).find("\r\n" + line + "\r\n") != std::string::npos;
}

} // namespace

TEST(Startup, RunsUntilSigtermThenSavesSettingsAndExitsCleanly)
{
    ProgramRun run;
    run.writeFile(run.dataFolder() / "tarvok2.ini", kVerboseLog);
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();

    for (const char* sub : {"Plugin", "Script", "Default", "Alias", "Figure", "Transition", "Language", "Backup", "Log"})
        EXPECT_TRUE(fs::is_directory(run.dataFolder() / sub)) << sub;

    ASSERT_TRUE(run.terminate());
    EXPECT_FALSE(run.crashed());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    // One log file, named by its creation time, lines in the fixed format.
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(run.dataFolder() / "Log"))
        logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(),
        std::regex(R"(tarvok2_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.log)")))
        << logs[0];
    const std::string log = run.readFile(logs[0]);
    EXPECT_TRUE(std::regex_search(log,
        std::regex(R"((^|\n)\[\d\d/\d\d \d\d:\d\d:\d\d\] \[INFO\] \[App::runProgram\] startup finished\.\n)")))
        << log;
    EXPECT_LT(log.find("startup finished."), log.find("shutdown started."));

    const std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    expectWindowsTextFile(ini);
    for (const char* line : {"[Logger]", "MaxViewLine=200", "MaxFileNum=5", "ViewLogLevel=2", "FileLogLevel=1",
             "DebuggerLogLevel=0", "[Translate]", "[Window]", "x=0", "w=1280", "h=720", "zoom=0", "[Edit]",
             "ProjectWidth=1920", "ProjectAudioRate=44100", "TempoBeatPerMinute=120.000000", "GridX=16,-16",
             "EnableEnterSubmit=0", "[Undo]", "UndoMax=100"})
        EXPECT_TRUE(hasLine(ini, line)) << line << "\n" << ini;
}

TEST(Startup, BadSettingValuesFallBackAndNumbersKeepTheirPointUnderACommaLocale)
{
    ProgramRun run;
    // A locale whose decimal separator is a comma, built privately for this run.
    const fs::path locales = run.root.parent_path() / "locales";
    fs::create_directories(locales);
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", QString::fromStdString((locales / "de_DE.UTF-8").string())});
    const bool haveLocale = localedef.waitForFinished(60000) && fs::exists(locales / "de_DE.UTF-8");
    if (haveLocale) {
        run.environment.insert("LOCPATH", QString::fromStdString(locales.string()));
        run.environment.insert("LC_ALL", "de_DE.UTF-8");
    }

    run.writeFile(run.dataFolder() / "tarvok2.ini",
        std::string(kVerboseLog) +
            "[Edit]\r\n"
            "ProjectWidth=12abc\r\n"
            "ProjectWidth=640\r\n"
            "ProjectHeight=abc\r\n"
            "GridStep=\r\n"
            "TempoOffsetTime=2.5\r\n"
            "TempoBeatPerMinute=nan\r\n"
            "GridRange=inf\r\n"
            "not a key line\r\n"
            "[Window.edit]\r\n"
            "left=nan\r\n"
            "top=-inf\r\n");
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0);

    const std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    expectWindowsTextFile(ini);
    EXPECT_TRUE(hasLine(ini, "ProjectWidth=12")) << ini;      // first duplicate wins, read up to the letters
    EXPECT_TRUE(hasLine(ini, "ProjectHeight=1080")) << ini;   // unreadable: default
    EXPECT_TRUE(hasLine(ini, "GridStep=200.000000")) << ini;  // empty: default
    EXPECT_TRUE(hasLine(ini, "TempoOffsetTime=2.500000")) << ini;
    EXPECT_TRUE(hasLine(ini, "TempoBeatPerMinute=120.000000")) << ini; // not a finite number: default
    EXPECT_TRUE(hasLine(ini, "GridRange=10000.000000")) << ini;
    for (const char* kept : {"=nan", "=inf", "=-inf"})
        EXPECT_EQ(ini.find(kept), std::string::npos) << ini;
    EXPECT_TRUE(haveLocale) << "no de_DE locale could be built for the run (tools/setup installs the locale sources)";
}

TEST(Startup, MissingRequiredKeyStopsStartWithTheExceptionText)
{
    // A value the start-up cannot do without, in the file that must supply it; the render
    // worker's two come from system.conf and style.conf.
    struct Case {
        const char* file;
        const char* key;
        const char* message;
    };
    for (const Case& c : {Case{"style.conf", "SettingItemHeight", "ini file parameter invalid format(int) or undefined."},
             Case{"system.conf", "TemporaryImageCacheSize", "ini file parameter invalid format(int) or undefined."},
             Case{"style.conf", "ClippingObjectMask", "ini file parameter invalid format(RGB) or undefined."}}) {
        SCOPED_TRACE(c.key);
        ProgramRun run;
        const fs::path file = run.root / "assets" / c.file;
        std::string text = run.readFile(file);
        text = std::regex_replace(text, std::regex(std::string("(^|\r?\n)") + c.key + "=[^\r\n]*"), "$1");
        ASSERT_EQ(text.find(std::string(c.key) + "="), std::string::npos);
        run.writeFile(file, text);

        run.start();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_FALSE(run.crashed());
        EXPECT_NE(run.exitCode(), 0);
        const std::string err = run.standardError();
        EXPECT_NE(err.find("Tarvok Plenar2 [2.0beta19] : Application Exception"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("key=") + c.key), std::string::npos) << err;
    }
}

TEST(Startup, WithoutADataFolderBesideTheProgramUsesThePrivateUserFolder)
{
    ProgramRun run(false);
    const fs::path xdg = run.root.parent_path() / "xdg";
    run.start();
    // The signal handler exists before the data folder is made, so terminating once the
    // folder is there still shuts down in full.
    for (int i = 0; i < 400 && !fs::exists(xdg / "tarvok2" / "Log"); ++i)
        run.waitForExit(50);
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    EXPECT_FALSE(fs::exists(run.dataFolder()));
    struct stat st {};
    ASSERT_EQ(::stat((xdg / "tarvok2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_directory(xdg / "tarvok2" / "Log"));
    EXPECT_TRUE(fs::exists(xdg / "tarvok2" / "tarvok2.ini"));
}

TEST(Startup, ASettingsFileThatCannotBeReadIsReportedAndLeftAsItIs)
{
    // A folder or a FIFO where the settings file should be: neither can be read, and writing
    // the defaults at exit would replace the FIFO (a rename goes over it) with a new file.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        ProgramRun run;
        const fs::path ini = run.dataFolder() / "tarvok2.ini";
        fs::create_directories(run.dataFolder());
        if (fifo)
            ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
        else
            fs::create_directories(ini);
        run.start();
        // Without settings only errors reach the log file: the report itself shows the logger
        // runs, and a signal from then on ends the program through its full shutdown.
        ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "settings file not read")) << run.standardError();
        ASSERT_TRUE(run.terminate());
        EXPECT_EQ(run.exitCode(), 0) << run.standardError();
        EXPECT_TRUE(fifo ? fs::is_fifo(ini) : fs::is_directory(ini));
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        EXPECT_NE(log.find("tarvok2.ini"), std::string::npos) << log;
        EXPECT_EQ(log.find("settings file not saved"), std::string::npos) << log;
    }
}

TEST(Startup, TheUsersStyleSetsHowManyMediaExplorersThereAre)
{
    ProgramRun run;
    // The user's style.conf holds only this key; everything else comes from the installation's.
    run.writeFile(run.dataFolder() / "style.conf", "[Layout]\r\nExplorerWindowNum=3\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", kVerboseLog);
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string ini = run.readFile(run.dataFolder() / "tarvok2.ini");
    for (const char* section : {"[Window.explorer:1]", "[Window.explorer:2]", "[Window.explorer:3]"})
        EXPECT_NE(ini.find(section), std::string::npos) << section;
    EXPECT_EQ(ini.find("[Window.explorer:4]"), std::string::npos);
}

// A hand-edited style.conf or system.conf in the data folder: sizes far out of range and
// texts that are no numbers or colours. Each stopped every start: the colour ring drawn for
// a size made from a negative margin, or the conversion error of a key the start needs.
// Now each takes the installation's value, with one warning naming the file and the key.
TEST(Startup, StyleAndSystemValuesOutOfRangeOrUnreadableTakeTheInstallationsWithOneWarningEach)
{
    ProgramRun run;
    // Every size of the style, with the installation's value.
    const std::pair<const char*, const char*> layout[] = {{"WindowSeparatorSize", "5"}, {"FooterHeight", "24"},
        {"GroupTabHeight", "22"}, {"ScrollBarSize", "16"}, {"TitleHeaderHeight", "22"}, {"ListItemHeight", "24"},
        {"ExplorerHeaderHeight", "28"}, {"TimeGaugeHeight", "32"}, {"LayerHeaderWidth", "110"}, {"LayerHeight", "30"},
        {"PlayerControlHeight", "36"}, {"LevelMeterWidth", "40"}, {"SettingHeaderHeight", "48"},
        {"SettingItemHeight", "22"}, {"SettingItemHeaderWidth", "110"}, {"SettingItemMarginWidth", "4"}};
    std::string style = "[Layout]\r\n";
    for (const auto& [key, installed] : layout)
        style += std::string(key) + (std::string(key) == "SettingItemHeight" ? "=nan\r\n" : "=-100000\r\n");
    style += "[Font]\r\nControl=nan\r\nLog=100000,Noto Sans CJK JP\r\n[Color]\r\nText=zzzzzz\r\nObjectVideo=3b6fa8,x\r\n";
    run.writeFile(run.dataFolder() / "style.conf", style);
    run.writeFile(run.dataFolder() / "system.conf", "[Config]\r\nShadowBufferSize=nan\r\nTemporaryImageCacheSize=-5\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", kVerboseLog);
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_FALSE(run.crashed());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    // One warning per value, naming the file, the section and the key, and the value used.
    const auto warnedOnce = [&](const std::string& file, const std::string& section, const std::string& key,
                                const std::string& used) {
        SCOPED_TRACE(section + " " + key);
        const std::string where = "section=" + section + " key=" + key + "\n";
        const size_t at = log.find(where);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(where, at + 1), std::string::npos) << log;
        const size_t line = log.rfind("[WARN]", at);
        ASSERT_NE(line, std::string::npos);
        const std::string text = log.substr(line, at - line);
        EXPECT_NE(text.find("file=" + (run.dataFolder() / file).string() + "(line "), std::string::npos) << text;
        EXPECT_NE(text.find(", the default " + used + " is used"), std::string::npos) << text;
    };
    for (const auto& [key, installed] : layout)
        warnedOnce("style.conf", "Layout", key, installed);
    warnedOnce("style.conf", "Font", "Control", "13");
    warnedOnce("style.conf", "Font", "Log", "12");
    warnedOnce("style.conf", "Color", "Text", "e0e0e0");
    warnedOnce("style.conf", "Color", "ObjectVideo", "3b6fa8,2a4f7a");
    warnedOnce("system.conf", "Config", "ShadowBufferSize", "2048");
    warnedOnce("system.conf", "Config", "TemporaryImageCacheSize", "33177600");
    // The user's files are the user's: nothing is written back into them.
    EXPECT_EQ(run.readFile(run.dataFolder() / "style.conf"), style);
}

// An alias folder holding links to itself, and two links to one folder elsewhere: every
// folder reached through the links was listed again, six links to "." a million times over
// (no window after minutes, gigabytes taken). Each real folder is read once.
TEST(Startup, AnAliasFolderLinkedIntoItselfIsReadOnce)
{
    ProgramRun run;
    const fs::path alias = run.dataFolder() / "Alias";
    run.writeFile(alias / "glow.effect", "[Effect.0]\r\neffect.name=グロー\r\n");
    for (const char* link : {"a", "b", "c", "d", "e", "f"})
        fs::create_directory_symlink(".", alias / link);
    const fs::path shared = run.root.parent_path() / "shared";
    run.writeFile(shared / "title.object", "[Object]\r\n[Object.0]\r\neffect.name=テキスト\r\n");
    fs::create_directory_symlink(shared, alias / "one");
    fs::create_directory_symlink(shared, alias / "two");
    run.writeFile(run.dataFolder() / "tarvok2.ini", kVerboseLog);
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("register alias [glow]"), 1u) << log;
    EXPECT_EQ(count("register alias [title]"), 1u) << log;
    EXPECT_EQ(count("register alias ["), 2u) << log;
}
