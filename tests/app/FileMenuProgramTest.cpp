// The File menu through the real program in automation mode: the steps choose menu items,
// press keys and list menus; the answers fill the dialogs and boxes by their titles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// A 64 x 48, 30 fps, 48 kHz scene with one figure on frames 0 to 9.
const std::string kProject = "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
                             "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
                             "video.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
                             "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";

// Runs the program with the answers (and the project, when given) until it closes itself
// after the last step; the log.
std::string runWith(ProgramRun& program, const std::string& answers, const fs::path& project = {})
{
    return program.runSteps(answers, {}, project);
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(FileMenuProgram, NewProjectWithRefusalsThenSaveAsOpenAndTheRecentList)
{
    ProgramRun program;
    // An "&" in a folder must show as itself in the recent list, not as a mnemonic mark.
    const fs::path dir = program.root / "a&b";
    fs::create_directories(dir);
    const std::string saved = (dir / "new.tvp2").string();
    const std::string log = runWith(program, R"([
        {"menu": ["ファイル", "プロジェクトを新規作成"]},
        {"dialog": "プロジェクトを新規作成", "rows": {"解像度": "31,360"}},
        {"dialog": "プロジェクトを新規作成",
         "rows": {"解像度": "640,360", "フレームレート": "12.5", "サンプリングレート": "48000"}},
        {"menu": ["ファイル", "プロジェクトを別名で保存"]},
        {"dialog": "save", "path": ")" + (dir / "new").string() + R"("},
        {"menu": ["ファイル", "プロジェクトを開く"]},
        {"dialog": "open", "path": ")" + saved + R"("},
        {"show": ["ファイル", "最近使ったプロジェクト"]},
        {"show": ["ファイル"]}
    ])");
    EXPECT_TRUE(has(log, "automation dialog [プロジェクトを新規作成]\n解像度=1920,1080\nフレームレート=30\n"
                         "サンプリングレート=44100")) << log;
    EXPECT_TRUE(has(log, "automation refused [プロジェクトを新規作成] 値が不正です (32 - 16384)")) << log;
    EXPECT_TRUE(has(log, "automation answer [プロジェクトを新規作成] OK")) << log;
    const std::string file = program.readFile(saved);
    for (const char* line : {"video.width=640\r\n", "video.height=360\r\n", "video.rate=125\r\n", "video.scale=10\r\n",
             "audio.rate=48000\r\n"})
        EXPECT_TRUE(has(file, line)) << line << file;
    EXPECT_TRUE(has(log, "load project file : " + saved)) << log;
    EXPECT_TRUE(has(log, "automation menu [ファイル>最近使ったプロジェクト]\n1 " + saved + "\n")) << log;
    EXPECT_TRUE(has(log, "\nプロジェクトを新規作成\tCtrl+N\nプロジェクトを開く\tCtrl+O\nプロジェクトを閉じる\n"
                         "最近使ったプロジェクト\nバックアップしたプロジェクト\n-\nプロジェクトを保存\tCtrl+S\n"
                         "プロジェクトを別名で保存\tCtrl+Shift+S\n-\nファイル出力\n-\nプロジェクトを保存して終了\n終了\n"))
        << log;
}

TEST(FileMenuProgram, ARecentFileSinceDeletedIsReportedAndRefusalsEndingInCancelChangeNothing)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const std::string gone = (program.root / "gone.tvp2").string();
    // Second in the list once the command line's project has been opened.
    program.writeFile(program.dataFolder() / "history.ini", "[project]\r\n1=" + gone + "\r\n");
    const std::string log = runWith(program, R"([
        {"menu": ["ファイル", "最近使ったプロジェクト", "2 )" + gone + R"("]},
        {"menu": ["ファイル", "プロジェクトを新規作成"]},
        {"dialog": "プロジェクトを新規作成", "rows": {"フレームレート": "0"}},
        {"dialog": "プロジェクトを新規作成", "rows": {"フレームレート": "30", "サンプリングレート": "0"}},
        {"key": "Ctrl+S"}
    ])", project);
    const size_t error = log.find("[ERROR] [Dialog::showError] show error dialog.\n指定のファイルが存在しません");
    EXPECT_NE(error, std::string::npos) << log;
    EXPECT_FALSE(has(log, "現在の編集データは破棄されますがよろしいですか？")) << log;
    EXPECT_TRUE(has(log, "automation refused [プロジェクトを新規作成] 値が不正です (0.001 - 1000)")) << log;
    EXPECT_TRUE(has(log, "automation refused [プロジェクトを新規作成] 値が不正です (1 - 3072000)")) << log;
    // The key saved the project as it was opened.
    EXPECT_TRUE(has(log, "save project file : " + project.string())) << log;
    const std::string file = program.readFile(project);
    EXPECT_TRUE(has(file, "video.width=64\r\n") && has(file, "video.rate=30\r\n") && has(file, "[0.0]"))
        << file;
}

TEST(FileMenuProgram, AviExportWithTheSettingButtonWritesYuy2AndACancelledDialogWritesNothing)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const fs::path target = program.root / "o.avi";
    const fs::path cancelled = program.root / "c.avi";
    const std::string log = runWith(program, R"([
        {"menu": ["ファイル", "ファイル出力", "AVIファイル出力"]},
        {"dialog": "AVIファイル出力", "press": "設定", "path": ")" + target.string() + R"("},
        {"dialog": "AVIファイル出力", "rows": {"Video": "YUY2"}},
        {"menu": ["ファイル", "ファイル出力", "AVIファイル出力"]},
        {"dialog": "AVIファイル出力", "path": ")" + cancelled.string() + R"(", "button": "Cancel"}
    ])", project);
    EXPECT_TRUE(has(log, "automation dialog [AVIファイル出力]\nVideo=RGB24bit\nAudio=PCM16bit")) << log;
    EXPECT_TRUE(has(log, "export file complete")) << log;
    const std::string q = "'" + target.string() + "'";
    EXPECT_EQ(run("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=pix_fmt,nb_read_packets "
                  "-of csv=p=0 " + q + " 2>&1"),
        "yuyv422,10\n");
    EXPECT_FALSE(fs::exists(cancelled));
}

TEST(FileMenuProgram, ABackupOpenedFromTheMenuKeepsNoPathSoSavingAsksWhere)
{
    ProgramRun program;
    const fs::path backup = program.dataFolder() / "Backup" / "AutoBackup_2026-12-14_10-00-00-000.tvp2";
    program.writeFile(backup, kProject);
    const std::string log = runWith(program, R"([
        {"menu": ["ファイル", "バックアップしたプロジェクト", "1 )" + backup.string() + R"("]},
        {"key": "Ctrl+S"},
        {"dialog": "save", "button": "Cancel"}
    ])");
    EXPECT_TRUE(has(log, "load project file : " + backup.string())) << log;
    // Saving asks for a place instead of writing into the backup folder.
    EXPECT_TRUE(has(log, "save file dialog [save]")) << log;
    EXPECT_FALSE(has(log, "save project file : " + backup.string())) << log;
    EXPECT_EQ(program.readFile(backup), kProject);
}

TEST(FileMenuProgram, TheStartOpensTheLastProjectNamedAndCutsBothListsToTheirMaxima)
{
    ProgramRun program;
    const fs::path first = program.root / "first.tvp2", last = program.root / "last.TVP2";
    program.writeFile(first, kProject);
    program.writeFile(last, kProject);
    // Positions 1, 2 and 5 (3 and 4 missing) and a key that is no position.
    program.writeFile(program.dataFolder() / "history.ini",
        "[project]\r\n5=/p/five.tvp2\r\n1=/p/one.tvp2\r\nname=/p/other.tvp2\r\n2=/p/two.tvp2\r\n");
    const fs::path backups = program.dataFolder() / "Backup";
    const std::vector<std::string> stamped = {"AutoBackup_2026-12-01_10-00-00-000.tvp2",
        "AutoBackup_2026-12-02_10-00-00-000.tvp2", "AutoBackup_2026-12-03_10-00-00-000.tvp2",
        "ExceptionBackup_2026-12-03_12-00-00-000.tvp2", "AutoBackup_2026-12-04_10-00-00-000.tvp2",
        "AutoBackup_2026-12-05_10-00-00-000.tvp2"};
    for (const auto& name : stamped)
        program.writeFile(backups / name, kProject);
    // Names the backups do not have are no backups: never listed, never deleted.
    for (const char* name : {"AutoBackup_x.tvp2", "mine.tvp2", "autobackup_2026-12-01_10-00-00-000.tvp2"})
        program.writeFile(backups / name, kProject);
    program.writeFile(program.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=2\r\n[Edit]\r\nAutoBackupFileMax=3\r\nHistoryFileMax=3\r\n");
    program.writeFile(program.root / "answers.json", R"([
        {"show": ["ファイル", "最近使ったプロジェクト"]},
        {"show": ["ファイル", "バックアップしたプロジェクト"]}
    ])");
    program.environment.insert(
        "TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((program.root / "answers.json").string()));
    // "-RESTART" is no restart (the option is written in lower case), and an unknown option
    // is passed over; of two projects the later one opens.
    program.start({QString::fromStdString(first.string()), "-RESTART", "-x", QString::fromStdString(last.string())});
    ASSERT_TRUE(program.waitForExit(120000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    const std::string log = program.allLogText(program.dataFolder() / "Log");
    EXPECT_TRUE(has(log, "[Edit::EditService::parseCommandLine] project : " + first.string() + "\n")) << log;
    EXPECT_TRUE(has(log, "[Edit::EditService::parseCommandLine] project : " + last.string() + "\n")) << log;
    EXPECT_FALSE(has(log, "option : restart")) << log;
    EXPECT_TRUE(has(log, "load project file : " + last.string() + "\n")) << log;
    EXPECT_FALSE(has(log, "load project file : " + first.string() + "\n")) << log;
    // The opened project first, then the file's positions in their order, cut to three.
    EXPECT_TRUE(has(log, "automation menu [ファイル>最近使ったプロジェクト]\n1 " + last.string()
                             + "\n2 /p/one.tvp2\n3 /p/two.tvp2\n[")) << log;
    // The newest three backups by their stamps, the oldest three deleted.
    const std::string listed = "automation menu [ファイル>バックアップしたプロジェクト]\n1 "
        + (backups / stamped[5]).string() + "\n2 " + (backups / stamped[4]).string() + "\n3 "
        + (backups / stamped[3]).string() + "\n[";
    EXPECT_TRUE(has(log, listed)) << log;
    for (size_t i = 0; i < stamped.size(); ++i)
        EXPECT_EQ(fs::exists(backups / stamped[i]), i >= 3) << stamped[i];
    for (const char* name : {"AutoBackup_x.tvp2", "mine.tvp2", "autobackup_2026-12-01_10-00-00-000.tvp2"})
        EXPECT_TRUE(fs::exists(backups / name)) << name;
}
