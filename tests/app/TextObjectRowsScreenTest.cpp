// A text object's rows in the object settings as a person meets them on an X server (Xvfb
// under openbox), driven with xdotool, with a language file in use: a tab typed into the text
// box shows as room up to the next stop (no sign is drawn for it), a character beyond the
// first plane typed into it is kept whole, and the decoration button's menu lists its
// choices in the language's words. Read back from the screen's pixels, the painted-text log
// and the project kept.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

QImage screenOf(const PaintedRun& program)
{
    const std::filesystem::path png = program.run.root / "screen.png";
    return shoot(program.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
}

// A choice of the decoration button, and its words in the language file: long, so that the
// menu that lists it is wide.
const char* const kShadowWords = "Letters that cast a soft shadow on whatever lies below them";

TEST(TextObjectRowsScreen, ATabInTheTextBoxIsBlankRoomAWideCharacterIsKeptAndTheDecorationChoicesSpeakTheLanguage)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return;
    // A key for a character beyond the first plane, on the keyboard before the program starts:
    // xdotool would otherwise bind one just for the moment it types it, and the program may
    // read the keyboard's map only after it was taken back.
    ASSERT_FALSE(xClient(server.display, "xmodmap", {"-e", "keycode any = U1F600"}).isNull())
        << "xmodmap is missing (tools/setup installs it)";
    std::string text = object(0, 0, 0, 299, {"テキスト", "標準描画"});
    text.insert(text.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + text,
        "[Translate]\r\nLanguage=en\r\n[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=900\r\ny=40\r\nw=500\r\nh=1000\r\n",
        [](ProgramRun& run) {
            run.writeFile(run.dataFolder() / "Language" / "en.tvl2",
                std::string("[Effect]\r\n標準文字=Plain\r\n影付き文字=") + kShadowWords + "\r\n");
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const std::optional<Painted> decoration = lastPainted(program.painted(), "Plain");
    const std::optional<Row> size = rowOf(program.painted(), "サイズ", 0);
    ASSERT_TRUE(decoration && size) << "the text object's rows were not drawn";
    const QRect pane = mainWindowShown(program.display, program.run, "オブジェクト設定");
    ASSERT_FALSE(pane.isNull()) << "no settings window";

    // 1. The text box lies under the decoration's line, inset by the row's margin as the
    // labels are. "ab", a tab, "cd" typed into it.
    const int editorTop = decoration->centreY() + 13;
    program.clickAt(size->name.x + 60, editorTop + 12);
    program.input({"type", "ab"});
    program.input({"key", "Tab"});
    program.input({"type", "cd"});
    program.settle();
    const QImage screen = screenOf(program);
    ASSERT_FALSE(screen.isNull());
    // The columns of the first line that show text strokes, from the pane's left edge: the
    // widest stretch without any between the first and the last is the tab's room.
    int first = -1, last = -1, widestGap = 0, gap = 0;
    for (int x = pane.left(); x < pane.left() + 400; ++x) {
        bool stroke = false;
        for (int y = editorTop + 3; y < editorTop + 22 && !stroke; ++y)
            stroke = near(screen.pixel(x, y), 0xe0, 0xe0, 0xe0, 60);
        if (stroke) {
            if (first < 0)
                first = x;
            else
                widestGap = std::max(widestGap, gap);
            last = x;
            gap = 0;
        } else if (first >= 0) {
            ++gap;
        }
    }
    ASSERT_GT(last - first, 20) << "nothing typed shows in the text box";
    EXPECT_GE(widestGap, 16) << "the tab shows as a sign, not as room";
    // A character beyond the first plane is typed as one, though it comes as two halves and
    // the box refuses some characters: the box's filter lets it in whole.
    program.input({"type", "\xF0\x9F\x98\x80" "e"});

    // 2. The decoration button's menu: the choice in the language's words makes it wide. It
    // shows once its white body stands right of the first choice's name.
    const int mx = decoration->x + decoration->width / 2, my = decoration->centreY();
    program.input({"mousemove", QString::number(mx), QString::number(my)});
    program.input({"click", "1"});
    auto white = [](QRgb c) { return near(c, 255, 255, 255, 12); };
    ASSERT_TRUE(waitUntil([&] {
        const QImage s = screenOf(program);
        return !s.isNull() && white(s.pixel(mx + 110, my + 12));
    })) << "no choice menu";
    const QImage menu = screenOf(program);
    ASSERT_FALSE(menu.isNull());
    // The menu's columns: each holds the white of its body over most of the first entries.
    int width = 0;
    for (int x = mx + 2; x < menu.width(); ++x, ++width) {
        int body = 0;
        for (int y = my + 4; y < my + 60; ++y)
            body += white(menu.pixel(x, y)) ? 1 : 0;
        if (body < 20)
            break;
    }
    EXPECT_GT(width, 330) << "the menu is too narrow for \"" << kShadowWords << "\": its choices are not translated";
    program.input({"key", "Escape"});
    const std::string saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "テキスト"), "ab\tcd\xF0\x9F\x98\x80" "e") << saved;
}

} // namespace
