// The gaps between docked panes, dragged with the mouse in the real program on an X server
// under openbox, driven with xdotool: a drag moves every pane on the gap's line and frames
// them in the focus colour while it lasts; between two panes of one area a drag past the
// neighbour makes the two change places. Read back from the screen's pixels, the texts the
// panes paint and the settings kept at the end.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// The style's gap colour, its pane frames and the frames of the panes a drag moves.
bool separator(QRgb c) { return near(c, 0x10, 0x10, 0x10, 3); }
bool frame(QRgb c) { return near(c, 0x3a, 0x3a, 0x3a, 3); }
bool focusFrame(QRgb c) { return near(c, 0x3d, 0x8f, 0xd6, 12); }

QImage screenOf(const PaintedRun& program)
{
    const std::filesystem::path png = program.run.root / "screen.png";
    return shoot(program.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
}

// The middle of the first gap along a line of the screen, from a point on: a run of at least
// three pixels of the gap colour between two frame pixels (in either colour). -1 when there is
// none.
int gapAlong(const QImage& screen, QPoint from, bool horizontal, int length)
{
    auto at = [&](int i) {
        const QPoint p = horizontal ? QPoint(from.x() + i, from.y()) : QPoint(from.x(), from.y() + i);
        return screen.valid(p) ? screen.pixel(p) : QRgb(0);
    };
    auto edge = [](QRgb c) { return frame(c) || focusFrame(c); };
    for (int i = 1; i + 4 < length; ++i)
        if (edge(at(i - 1)) && separator(at(i)) && separator(at(i + 1)) && separator(at(i + 2))) {
            int end = i + 2;
            while (end + 1 < length && separator(at(end + 1)))
                ++end;
            if (edge(at(end + 1)))
                return (horizontal ? from.x() : from.y()) + (i + end) / 2;
        }
    return -1;
}

std::string iniValue(const std::string& ini, const std::string& section, const std::string& key)
{
    std::string text = ini;
    std::erase(text, '\r');
    return ScreenSession::value(text, section, key);
}

TEST(SplitterScreen, AGapDraggedMovesEveryPaneOnItsLineAndPastTheNeighbourSwapsThePanes)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return;
    PaintedRun program(server.display, sceneHeader(640, 360) + object(0, 0, 0, 99, {square(100, "00ff00"), "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect main = mainWindowShown(program.display, program.run, "^p\\.tvp2");
    ASSERT_FALSE(main.isNull());
    const std::optional<Painted> title = lastPainted(program.painted(), "オブジェクトリスト");
    ASSERT_TRUE(title.has_value()) << "the object list drew no title";

    // 1. The gap right of the explorer and the scene list, left of the preview and the timeline.
    const QImage before = screenOf(program);
    // Away from the pointer, which the screen shows over the gap it drags.
    const int y = main.top() + 260, pointerY = main.top() + 200;
    const int gap = gapAlong(before, QPoint(main.left(), y), true, main.width() / 2);
    ASSERT_GT(gap, 0) << "no gap between the left panes and the preview";
    program.input({"mousemove", QString::number(gap), QString::number(pointerY)});
    program.input({"mousedown", "1"});
    program.input({"mousemove", QString::number(gap + 40), QString::number(pointerY)});
    program.input({"mousemove", QString::number(gap + 100), QString::number(pointerY)});
    // While the button is held the gap follows the pointer, and the four panes on its line,
    // above and below the joint, are framed in the focus colour.
    int moved = -1;
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = screenOf(program);
        moved = gapAlong(s, QPoint(gap + 80, y), true, 40);
        return moved > 0 && focusFrame(s.pixel(moved - 2, y)) && focusFrame(s.pixel(moved + 2, y))
            && focusFrame(s.pixel(moved - 2, main.bottom() - 60)) && focusFrame(s.pixel(moved + 2, main.bottom() - 60));
    })) << "the gap did not follow the pointer with its panes framed";
    EXPECT_NEAR(moved, gap + 100, 2);
    program.input({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = screenOf(program);
        return frame(s.pixel(moved - 2, y)) && frame(s.pixel(moved + 2, y)) && separator(s.pixel(moved, y));
    })) << "the frames stayed in the focus colour after the release";

    // 2. The gap between the object list and the settings below it, dragged up past the top
    // of the object list: the settings go up, the object list comes below them.
    const QImage now = screenOf(program);
    const int x = title->x + 40;
    const int line = gapAlong(now, QPoint(x, title->y), false, main.bottom() - title->y);
    ASSERT_GT(line, title->y) << "no gap below the object list";
    const size_t mark = program.painted().size();
    program.input({"mousemove", QString::number(x), QString::number(line)});
    program.input({"mousedown", "1"});
    for (int to = line - 40; to > main.top() - 20; to -= 40)
        program.input({"mousemove", QString::number(x), QString::number(to)});
    program.input({"mousemove", QString::number(x), QString::number(main.top() - 20)});
    program.input({"mouseup", "1"});
    program.settle();
    const std::optional<Painted> moved2 = lastPainted(program.painted(), "オブジェクトリスト", mark);
    ASSERT_TRUE(moved2.has_value()) << "the object list was not drawn again";
    EXPECT_GT(moved2->y, line) << "the object list did not go below the settings";

    // The places are kept when the program ends.
    program.finish();
    const std::string ini = program.run.readFile(program.run.dataFolder() / "tarvok2.ini");
    const double left = std::stod(iniValue(ini, "Window.preview", "left"));
    EXPECT_NEAR(left * main.width(), gap - main.left() + 100, 4) << ini;
    EXPECT_GT(std::stod(iniValue(ini, "Window.object.list", "top")), std::stod(iniValue(ini, "Window.setting", "top")));
}

} // namespace
