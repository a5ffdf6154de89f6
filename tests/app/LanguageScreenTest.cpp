// A language chosen in "言語の設定" reaches the panes at once: the real program on an X
// server opens the dialog from a key bound to the Setting menu's item, and the timeline's
// layer headers are painted again in the new language's words.
#include <gtest/gtest.h>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

size_t countPainted(const std::vector<Painted>& painted, const std::string& text, size_t from = 0)
{
    size_t count = 0;
    for (size_t i = from; i < painted.size(); ++i)
        count += painted[i].text == text;
    return count;
}

} // namespace

TEST(LanguageScreen, AKeyOfTheSettingMenuOpensTheLanguageDialogAndThePanesRepaintInTheNewLanguage)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // F2 (code 113) on the Setting menu's language item, which has no key of its own; the
    // dialog's answer chooses the language file.
    PaintedRun program(server.display, sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}),
        "[Translate]\r\nLanguage=\r\n", [](ProgramRun& run) {
            run.writeFile(run.dataFolder() / "keyboard.ini", "[shortcut.0]\r\nname=設定:言語の設定\r\ncode=113\r\n");
            run.writeFile(run.dataFolder() / "Language" / "en.tvl2", "[Name]\r\nLayer=Ebene\r\n");
            run.writeFile(run.root / "answers.json", R"([{"dialog": "言語の設定", "rows": {"言語": "en"}}])");
            run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    EXPECT_GT(countPainted(program.painted(), "Layer1"), 0u);
    const size_t before = program.painted().size();
    EXPECT_EQ(countPainted(program.painted(), "Ebene1"), 0u);

    program.input({"key", "F2"});
    ASSERT_TRUE(program.run.waitForLog(program.run.dataFolder() / "Log", "automation answer [言語の設定] OK"))
        << program.run.standardError();
    program.settle();
    EXPECT_GT(countPainted(program.painted(), "Ebene1", before), 0u);
    EXPECT_EQ(countPainted(program.painted(), "Layer1", before), 0u);
    printCommandLog(program.run);
    program.finish();
}
