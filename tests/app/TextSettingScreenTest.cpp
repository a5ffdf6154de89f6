// The text window's word menu in the real program on an X server under a window manager: with the
// text selected, Ctrl+Space opens the menu and 赤 wraps the selection in its colour tags, though the
// open menu held the keyboard; Ctrl+Z in the editor takes it back. Where a tool or the X server is
// missing the test fails and says which.
#include <gtest/gtest.h>

#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

TEST(TextSettingScreen, TheWordMenuWrapsTheSelection)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    std::string text = TestSupport::object(0, 0, 0, 99, {"テキスト\nテキスト=abc", "標準描画"});
    text.replace(text.find("frame="), 6, "focus=1\nframe=");
    const std::string project = TestSupport::sceneHeader(640, 360) + text;
    const std::string settings = "[Window.setting.text]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=500\r\nh=300\r\n";
    // The whole text selected in the editor, the word menu's first entry (赤) chosen.
    auto wrap = [](ScreenSession& program) {
        const QRect client = program.clientArea("テキスト編集");
        ASSERT_FALSE(client.isNull());
        const QPoint inside = client.center();
        program.input({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
        program.input({"click", "1"});
        program.input({"key", "ctrl+a"});
        program.input({"key", "ctrl+space"});
        program.chooseInMenuAt(inside.x(), inside.y(), 1);
    };
    {
        ScreenSession program(display, settings, project);
        ASSERT_TRUE(program.started) << program.run.standardError();
        wrap(program);
        EXPECT_EQ(ScreenSession::value(program.finish(), "0.0", "テキスト"), "<#ff0000>abc<#>");
    }
    {
        ScreenSession program(display, settings, project);
        ASSERT_TRUE(program.started);
        wrap(program);
        // The editor takes back its own item's last change.
        program.keyLogged("ctrl+z", "[Undo::UndoService::undoText]");
        EXPECT_EQ(ScreenSession::value(program.finish(), "0.0", "テキスト"), "abc");
    }
}

} // namespace
