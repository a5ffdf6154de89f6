// A language chosen in "言語の設定" reaches the panes at once: the real program on an X
// server opens the dialog from a key bound to the Setting menu's item, and the timeline's
// layer headers are painted again in the new language's words. A language file dropped on
// the preview by another program is installed and chosen the same way, and announced in
// its own words. The floating preview's window caption follows each switch.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/XScreen.h"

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
        // The preview floats beside the main window, where the file is dropped.
        "[Translate]\r\nLanguage=\r\n[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=400\r\n",
        [](ProgramRun& run) {
            run.writeFile(run.dataFolder() / "keyboard.ini", "[shortcut.0]\r\nname=設定:言語の設定\r\ncode=113\r\n");
            run.writeFile(run.dataFolder() / "Language" / "en.tvl2",
                "[Name]\r\nLayer=Ebene\r\n[Menu]\r\nプレビュー編集=Preview\r\n");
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
    EXPECT_TRUE(waitUntil([&] { return !findWindow(program.display, "^Preview$").isEmpty(); }))
        << "the floating preview keeps its caption";

    const std::filesystem::path dropped = program.run.root / "media" / "fr.tvl2";
    program.run.writeFile(dropped, "[Name]\r\nLayer=Calque\r\n[Message]\r\n言語ファイルを設定しました=Langue installée\r\n");
    const size_t beforeDrop = program.painted().size();
    QProcess source;
    const QRect from = startDragSource(source, program.display, 100, 800, dropped);
    ASSERT_FALSE(from.isNull()) << "no drag source";
    pressAndCarry(program, from.center(), QPoint(1600, 300));
    program.input({"mouseup", "1"});
    EXPECT_TRUE(source.waitForFinished(20000));
    EXPECT_EQ(source.readAllStandardOutput().trimmed().split('\n').last().toStdString(), "copy");
    ASSERT_TRUE(program.run.waitForLog(program.run.dataFolder() / "Log", "message box [Tarvok Plenar2]\nLangue installée"))
        << program.run.standardError();
    program.settle();
    EXPECT_GT(countPainted(program.painted(), "Calque1", beforeDrop), 0u);
    EXPECT_EQ(countPainted(program.painted(), "Ebene1", beforeDrop), 0u);
    // The dropped language names no pane: the caption is the built-in one again.
    EXPECT_TRUE(waitUntil([&] { return !findWindow(program.display, "^プレビュー編集$").isEmpty(); }));
    EXPECT_EQ(program.run.readFile(program.run.dataFolder() / "Language" / "fr.tvl2"), program.run.readFile(dropped));
    printCommandLog(program.run);
    program.finish();
    EXPECT_NE(program.run.readFile(program.run.dataFolder() / "tarvok2.ini").find("[Translate]\r\nLanguage=fr\r\n"),
        std::string::npos);
}
