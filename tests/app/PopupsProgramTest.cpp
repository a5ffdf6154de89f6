// The menu items that reach a pane or open a settings dialog, through the real program in
// automation mode: the steps choose items, the answers fill the dialogs by their titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ProgramRun.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

std::string runWith(ProgramRun& program, const std::string& answers, const std::string& ini = {})
{
    const fs::path data = program.dataFolder();
    program.writeFile(data / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n" + ini);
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
