// A pane's title bar in the real program on an X server under a window manager, with the colour
// setting pane (title 22 pixels high, its icon button at (2, 2) and 18 wide): on a docked pane the
// press itself clicks the title (with nothing focused the pane answers with a tip below the
// pointer, shown while the button is still down); on a floating pane the icon opens the window menu
// hanging from the icon's bottom-left corner. Where a tool or the X server is missing the test
// fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <vector>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

constexpr int kTitle = 22, kIcon = 18;

// Pixels of a box of the screen that pass a colour test.
int countIn(const QImage& screen, const QRect& box, int r, int g, int b, int tolerance)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += x >= 0 && y >= 0 && x < screen.width() && y < screen.height()
                && TestSupport::near(screen.pixel(x, y), r, g, b, tolerance);
    return n;
}

// The pale yellow of a tip below a point.
bool tipBelow(const QImage& screen, const QPoint& at)
{
    return countIn(screen, QRect(at.x() - 20, at.y() + 10, 220, 50), 255, 255, 220, 6) > 100;
}

class TitleBarScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }
    TestSupport::XServer server;
};

TEST_F(TitleBarScreen, APressOnADockedPanesTitleIsItsClick)
{
    ScreenSession program(server.display, "[Window.setting.color]\r\nhide=0\r\nfloating=0\r\n",
        TestSupport::sceneHeader(640, 360));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(client.isNull());
    // The pane sits docked in the lower right: find its title strip ("Grouping", 262626) in a
    // column clear of its icon, label and buttons, at the same place on two looks (the panes
    // are laid out again while the window takes its size).
    const int x = client.left() + client.width() * 9 / 10;
    int top = -1;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        const int last = top;
        top = -1;
        for (int y = client.top() + client.height() * 6 / 10; !s.isNull() && y < client.top() + client.height() * 9 / 10; ++y)
            if (countIn(s, QRect(x, y, 1, kTitle - 4), 0x26, 0x26, 0x26, 2) == kTitle - 4) {
                top = y;
                break;
            }
        return top >= 0 && top == last;
    }, TestSupport::kScreenWaitMs)) << "no docked title strip";
    const QPoint at(x, top + kTitle / 2 - 2);
    program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
    // The tip goes after three seconds: the screen round the point is recorded from before
    // the press on.
    const QRect around(std::max(0, at.x() - 400), at.y() - 20, 640, 100);
    TestSupport::ScreenRecording recording(program.display, program.run.root / "press", around, 8);
    ASSERT_TRUE(recording.recording) << "the screen could not be recorded";
    program.input({"mousedown", "1"});
    const std::vector<QImage> pictures = recording.pictures();
    const QPoint inPicture = at - around.topLeft();
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(), [&](const QImage& p) { return tipBelow(p, inPicture); }))
        << "the press did not click the title (" << pictures.size() << " pictures)";
    program.input({"mouseup", "1"});
    program.finish();
}

TEST_F(TitleBarScreen, AFloatingPanesIconOpensItsWindowMenuBelowTheIcon)
{
    ScreenSession program(server.display,
        "[Window.setting.color]\r\nhide=0\r\nfloating=1\r\nx=300\r\ny=200\r\nw=360\r\nh=420\r\n",
        TestSupport::sceneHeader(640, 360));
    ASSERT_TRUE(program.started) << program.run.standardError();
    QRect pane;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QRect before = pane;
        pane = program.clientArea("^色設定");
        return !pane.isNull() && pane == before;
    }, 20000, 500)) << "no floating colour pane";
    const QPoint icon = pane.topLeft() + QPoint(2 + kIcon / 2, 2 + kIcon / 2);
    const QPoint corner = pane.topLeft() + QPoint(2, 2 + kIcon);
    program.input({"mousemove", QString::number(icon.x()), QString::number(icon.y())});
    program.input({"click", "1"});
    // The menu's white body starts at the corner; above it the title strip stays dark.
    QImage s;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        s = program.shot();
        return !s.isNull() && countIn(s, QRect(corner.x() + 4, corner.y() + 4, 100, 16), 255, 255, 255, 12) > 400;
    }, TestSupport::kScreenWaitMs)) << "no window menu below the icon";
    EXPECT_EQ(countIn(s, QRect(corner.x() + 20, corner.y() - 6, 80, 4), 255, 255, 255, 12), 0)
        << "the menu covers the title strip: it opened at the pointer";
    program.input({"key", "Escape"});
    program.finish();
}

} // namespace
