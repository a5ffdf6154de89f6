// The object list's lock and visibility boxes in the real program on an X server under a window
// manager: a click locks or hides the whole object, with Ctrl on a selected object the whole
// selection, each one step that Ctrl+Z takes back; the boxes draw what they hold and the project
// the program saves says it. Entries are found by their colour (the style's ButtonBody and
// ButtonBodySelect), their boxes at the right edge as the style's ListItemHeight (24) places them.
// Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

constexpr int kItem = 24, kEntry = kItem + 2;

std::string project()
{
    return TestSupport::sceneHeader(640, 360) + TestSupport::object(0, 0, 0, 599, {"図形", "標準描画", "ぼかし"})
        + TestSupport::object(1, 1, 0, 599, {"図形", "標準描画"});
}

// The top of the first entry: the first row of the pane from which its left column keeps an
// entry's body colour for most of an entry's height (the title's letters only touch it).
int firstEntryTop(const QImage& screen, const QRect& client)
{
    auto body = [&](int y) {
        const QRgb c = screen.pixel(client.left() + 1, y);
        return TestSupport::near(c, 0x33, 0x33, 0x33, 2) || TestSupport::near(c, 0x35, 0x59, 0x7f, 2)
            || TestSupport::near(c, 0x3d, 0x3d, 0x3d, 2);
    };
    for (int y = client.top(); y + kItem < client.bottom(); ++y) {
        int run = 0;
        while (run < kItem - 4 && body(y + run))
            ++run;
        if (run == kItem - 4)
            return y;
    }
    return -1;
}

// How many pixels of the entry's name (right of its icon) have this colour.
int namePixels(const QImage& screen, const QRect& client, int top, int r, int g, int b)
{
    int count = 0;
    for (int y = top + 2; y < top + kItem - 2; ++y)
        for (int x = client.left() + kItem; x < client.left() + kItem + 60; ++x)
            count += TestSupport::near(screen.pixel(x, y), r, g, b, 24) ? 1 : 0;
    return count;
}

// The pixels of a box, to tell what it draws.
QImage box(const QImage& screen, int x, int y) { return screen.copy(x - 8, y - 8, 16, 16); }

TEST(ObjectListScreen, LockAndVisibilityBoxesEditWholeObjectsWithUndo)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    ScreenSession program(display,
        "[Window.object.list]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=300\r\nh=250\r\n", project());
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("オブジェクトリスト");
    ASSERT_FALSE(client.isNull());
    QImage screen;
    int top = -1;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        screen = program.shot();
        return !screen.isNull() && (top = firstEntryTop(screen, client)) >= 0;
    })) << "no entry drawn";
    const int right = client.left() + client.width();
    const int lockX = right - 2 * kItem + 6 + (kItem - 6) / 2, showX = right - kItem + 3 + (kItem - 6) / 2;
    const int rowY = top + 3 + (kItem - 6) / 2;
    const QString neutralX = QString::number(client.left() + 60), neutralY = QString::number(client.bottom() - 10);
    auto click = [&](int x, int y) {
        program.input({"mousemove", QString::number(x), QString::number(y)});
        program.input({"click", "1"});
        program.input({"mousemove", neutralX, neutralY});
    };
    auto flag = [](const std::string& saved, const char* section, const char* key) {
        return ScreenSession::value(saved, section, key) == "1";
    };

    // The lock box locks every effect of the figure, its filter too, and draws the closed lock.
    program.input({"mousemove", neutralX, neutralY});
    const QImage openLock = box(program.shot(), lockX, rowY);
    click(lockX, rowY);
    std::string saved = program.save();
    for (const char* section : {"0.0", "0.1", "0.2"})
        EXPECT_TRUE(flag(saved, section, "display.lock")) << section;
    EXPECT_FALSE(flag(saved, "1.0", "display.lock"));
    EXPECT_NE(box(program.shot(), lockX, rowY), openLock) << "the box still draws the open lock";
    program.undo();
    saved = program.save();
    for (const char* section : {"0.0", "0.1", "0.2"})
        EXPECT_FALSE(flag(saved, section, "display.lock")) << section;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return box(program.shot(), lockX, rowY) == openLock; }, TestSupport::kScreenWaitMs));

    // The visibility box hides the figure (its first effect), clears its check mark and
    // greys its name ("Text" e0e0e0 becomes "TextDisable" 7a7a7a); undone, the name is lit.
    const QImage shown = box(program.shot(), showX, rowY);
    EXPECT_GE(namePixels(program.shot(), client, top, 0xe0, 0xe0, 0xe0), 3);
    click(showX, rowY);
    saved = program.save();
    EXPECT_TRUE(flag(saved, "0.0", "effect.disable"));
    EXPECT_FALSE(flag(saved, "0.2", "effect.disable"));
    screen = program.shot();
    EXPECT_NE(box(screen, showX, rowY), shown);
    EXPECT_EQ(namePixels(screen, client, top, 0xe0, 0xe0, 0xe0), 0) << "a hidden object's name is drawn lit";
    EXPECT_GE(namePixels(screen, client, top, 0x7a, 0x7a, 0x7a), 3);
    program.undo();
    EXPECT_FALSE(flag(program.save(), "0.0", "effect.disable"));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return namePixels(program.shot(), client, top, 0xe0, 0xe0, 0xe0) >= 3; }, TestSupport::kScreenWaitMs));

    // Ctrl held: a click on the second entry selects both objects, a click on its box hides both.
    click(client.left() + 60, rowY);
    program.input({"keydown", "ctrl"});
    program.input({"mousemove", QString::number(client.left() + 60), QString::number(rowY + kEntry)});
    program.input({"click", "1"});
    program.input({"mousemove", QString::number(showX), QString::number(rowY + kEntry)});
    program.input({"click", "1"});
    program.input({"keyup", "ctrl"});
    program.input({"mousemove", neutralX, neutralY});
    saved = program.save();
    EXPECT_TRUE(flag(saved, "0.0", "effect.disable"));
    EXPECT_TRUE(flag(saved, "1.0", "effect.disable"));
    program.undo();
    saved = program.save();
    EXPECT_FALSE(flag(saved, "0.0", "effect.disable"));
    EXPECT_FALSE(flag(saved, "1.0", "effect.disable"));
    program.finish();
}

} // namespace
