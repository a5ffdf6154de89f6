// The text row of a text object in the floating object settings, in the real program on an X server
// under a window manager: a click anywhere in its editor gives it the keys, the far half too; and
// after a header button's menu is escaped, the next click in the window still reaches the editor.
// What was typed is read back from the project the program writes when it ends. Where a tool or the
// X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// The settings float at the screen's right, tall enough to show the text object's rows.
const std::string kSettings
    = "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=40\r\nw=400\r\nh=1000\r\n";

std::string textProject()
{
    std::string text = TestSupport::object(0, 0, 0, 299, {"テキスト\nテキスト=abc", "標準描画"});
    text.replace(text.find("frame="), 6, "focus=1\nframe=");
    return TestSupport::sceneHeader(640, 360) + text;
}

// Places in the settings' client area: the text row's editor (four rows high, under the
// output's rows and the text's own rows) and the header's "+" button at the top right.
constexpr int kEditorTop = 603, kEditorLeft = 5, kEditorRight = 360;
constexpr int kAddX = 366, kAddY = 23;

struct Case {
    const char* name;
    bool menuFirst; // the header's filter menu opened and escaped before the click
    int clickX;     // in the editor, from its left edge
    const char* expected;
};

TEST(SettingTextRowScreen, AClickInTheTextRowGivesItTheKeys)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const Case cases[] = {
        {"far half of the editor", false, kEditorRight - kEditorLeft - 40, "abcxyz"},
        {"after the header's menu was escaped", true, 40, "abcxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSession program(server.display, kSettings, textProject());
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QRect client = program.clientArea("オブジェクト設定");
        ASSERT_FALSE(client.isNull());
        auto at = [&](int x, int y) {
            return QStringList{"mousemove", QString::number(client.left() + x), QString::number(client.top() + y)};
        };
        if (c.menuFirst) {
            program.input(at(kAddX, kAddY));
            program.input({"click", "1"});
            ASSERT_TRUE(program.waitForMenuAt(client.left() + kAddX, client.top() + kAddY));
            program.input({"key", "Escape"});
        }
        program.input(at(kEditorLeft + c.clickX, kEditorTop + 45));
        program.input({"click", "1"});
        program.input({"key", "ctrl+End"});
        program.input({"type", "xyz"});
        EXPECT_EQ(ScreenSession::value(program.finish(), "0.0", "テキスト"), c.expected);
    }
}

} // namespace
