// The menu items that reach a pane or open a settings dialog, through the real program in
// automation mode: the steps choose items, the answers fill the dialogs by their titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/TrustedScript.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// ini: the whole settings file, or by default one that only logs at INFO and above.
std::string runWith(ProgramRun& program, const std::string& answers,
    const std::string& ini = "[Logger]\r\nFileLogLevel=2\r\n")
{
    const fs::path data = program.dataFolder();
    program.writeFile(data / "tarvok2.ini", ini);
    program.writeFile(program.root / "answers.json", answers);
    program.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((program.root / "answers.json").string()));
    program.start();
    EXPECT_TRUE(program.waitForExit(120000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    return program.allLogText(data / "Log");
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(PopupsProgram, DisplayMenuZoomsThePreviewFromAPresetInTenPercentSteps)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["表示", "プレビュー編集の拡大表示", "50%"]},
        {"menu": ["表示", "プレビュー編集の拡大表示", "ズームイン"]},
        {"menu": ["表示", "プレビュー編集の拡大表示", "ズームイン"]}
    ])");
    EXPECT_FALSE(has(log, "pane not available")) << log;
    // 50 -> 55 -> 60.5, which rounds away from zero.
    EXPECT_TRUE(has(program.readFile(program.dataFolder() / "tarvok2.ini"), "[Window.preview]\r\nDisplayZoom=61\r\n"))
        << program.readFile(program.dataFolder() / "tarvok2.ini");
}

TEST(PopupsProgram, FontMenuDialogKeepsOrderAndHiddenFontsAcrossARun)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "フォントメニューの設定"]},
        {"dialog": "フォントメニューの設定", "list": [{"line": 0, "check": false}, {"line": 1, "menu": "先頭に移動"}]}
    ])");
    // The dialog lists the fonts as it opened: "[x] name\tlabel" per line.
    const size_t at = log.find("automation dialog [フォントメニューの設定]\n");
    ASSERT_NE(at, std::string::npos) << log;
    std::vector<std::string> names;
    size_t line = log.find('\n', at) + 1;
    while (names.size() < 2 && line < log.size() && log.compare(line, 4, "[x] ") == 0) {
        const size_t end = log.find_first_of("\t\n", line);
        names.push_back(log.substr(line + 4, end - line - 4));
        line = log.find('\n', line) + 1;
    }
    ASSERT_GE(names.size(), 2u) << "fewer than two shown fonts (tools/setup installs the Noto and DejaVu fonts)";
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(has(ini, "[Font." + names[0] + "]\r\nlabel=\r\norder=1\r\nhide=1\r\n")) << ini;
    EXPECT_TRUE(has(ini, "[Font." + names[1] + "]\r\nlabel=\r\norder=0\r\nhide=0\r\n")) << ini;

    // The next run starts from the saved values: the dialog lists the moved font first.
    ProgramRun again;
    const std::string next = runWith(again, R"([
        {"menu": ["設定", "フォントメニューの設定"]},
        {"dialog": "フォントメニューの設定", "button": "Cancel"}
    ])", ini);
    EXPECT_TRUE(has(next, "automation dialog [フォントメニューの設定]\n[x] " + names[1] + "\t")) << next;
}

TEST(PopupsProgram, ScriptInformationListsTheUsersScriptsWithTheirKind)
{
    ProgramRun program;
    // One script named by its file, and a file of several ("@" before its name).
    TestSupport::writeTrustedScripts(program.dataFolder(),
        {{"円を描く.obj2", "--information:Circle v1\nobj.load(\"figure\", \"円\")\n"},
            {"@mine.anm2", "@揺らす\n--information:Shake v2\nobj.ox = obj.ox + 1\n@情報なし\nobj.oy = obj.oy + 1\n"},
            {"溶ける.scn2", "--information:Melt v3\nobj.alpha = obj.getvalue(\"scenechange\")\n"},
            {"見回す.cam2", "--information:Look v1\n"}});
    const std::string log = runWith(program, R"([
        {"menu": ["その他", "スクリプト情報"]}
    ])");
    // Grouped by kind, each group in menu order; no text of its own: the registered name. The
    // installation's scripts are the program's, not listed; scene-change scripts have no row.
    EXPECT_TRUE(has(log, "automation dialog [スクリプト情報]\nShake v2\tフィルタ効果\n情報なし@mine\tフィルタ効果\n"
                         "Circle v1\tオブジェクト\nLook v1\tカメラ効果\n"))
        << log;
    EXPECT_FALSE(has(log, "Melt v3")) << log;
    EXPECT_FALSE(has(log, "点滅\t")) << log;
}
