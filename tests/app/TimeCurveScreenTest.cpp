// The time control window as a person sees it: the real program on an X server, a number row's
// movement chosen from its menu with xdotool, and the curve editor's points read back from the
// screen's pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// The ring at the end of a point's outgoing handle, and the disc that fills it while hovered.
constexpr QRgb kAnchorIn = qRgb(0x40, 0xff, 0x80);

struct Ring {
    QRect bounds;
    int filledCentre = 0; // pixels of the ring's colour in the 3 x 3 square at its centre
};

// The outgoing handle's end drawn in an area: a straight curve has only the first point's.
std::optional<Ring> outgoingHandleEnd(const QImage& screen, const QRect& area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(screen.pixel(x, y), qRed(kAnchorIn), qGreen(kAnchorIn), qBlue(kAnchorIn), 8))
                bounds |= QRect(x, y, 1, 1);
    if (bounds.isNull())
        return std::nullopt;
    Ring ring{bounds, 0};
    const QPoint c = bounds.center();
    for (int y = c.y() - 1; y <= c.y() + 1; ++y)
        for (int x = c.x() - 1; x <= c.x() + 1; ++x)
            if (near(screen.pixel(x, y), qRed(kAnchorIn), qGreen(kAnchorIn), qBlue(kAnchorIn), 8))
                ++ring.filledCentre;
    return ring;
}

} // namespace

// The preset button of a time window with no target, clicked as the pointer arrives on it,
// before it has rested there: the refusal shows for its while and goes. The button's own
// tip, which a rest would show, does not come over it.
TEST(TimeCurveScreen, ThePresetButtonClickedAtOnceKeepsItsRefusalUntilItGoes)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display, sceneHeader(640, 360) + object(0, 0, 0, 299, {"図形", "標準描画"}),
        "[Window.setting.time]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=300\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect window = mainWindowShown(program.display, program.run, "^時間制御編集$");
    ASSERT_FALSE(window.isNull()) << "no time window";
    // The title bar is a row's height (22 pixels) with the button in its right end.
    const QPoint button(window.right() - 10, window.top() + 11);
    program.input({"mousemove", QString::number(window.center().x()), QString::number(window.center().y())});
    program.settle();
    const size_t mark = program.painted().size();
    program.input({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<Painted> painted = program.painted();
        return std::any_of(painted.begin() + long(std::min(mark, painted.size())), painted.end(),
            [](const Painted& p) { return p.text == "時間制御の設定対象を選択すると表示されます"; });
    })) << "no refusal";
    const std::filesystem::path png = program.run.root / "screen.png";
    EXPECT_TRUE(waitUntil([&] {
        const QImage screen = shoot(program.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
        return !screen.isNull() && tooltipPixels(screen, button, 300) < 50;
    }, kScreenWaitMs))
        << "the tip stayed";
    const std::vector<Painted> painted = program.painted();
    for (size_t i = mark; i < painted.size(); ++i)
        EXPECT_NE(painted[i].text, "制御点のプリセットを読込") << "the button's tip came over the refusal";
    program.finish();
}

// A number row given a timed movement from its menu brings up the hidden time window on that
// item. The pointer stays over the settings pane, so no point or handle of the new curve shows
// as hovered: the first point's outgoing handle ends in a ring, not in the hover's disc. That
// handle dragged with Shift held comes out flat.
TEST(TimeCurveScreen, TheWindowBroughtUpByATimedMovementShowsNothingHoveredAndShiftFlattensAHandle)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 299, {"図形", "標準描画\nX=0.00"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure);
    ASSERT_TRUE(program.started) << program.run.standardError();

    const std::optional<Row> x = rowOf(program.painted(), "X", 0);
    ASSERT_TRUE(x.has_value());
    const size_t mark = program.painted().size();
    program.clickAt(x->name.x + 2, x->name.centreY());
    // The movement menu: no movement, straight, straight with time control.
    for (const char* key : {"Down", "Down", "Down", "Return"})
        program.input({"key", key});
    program.settle();
    const std::optional<Painted> title = lastPainted(program.painted(), "図形 [X,Y,Z] 直線移動(時間制御)", mark);
    ASSERT_TRUE(title.has_value()) << "the time window did not come up on X";

    // The editor lies below its title bar, left of the settings pane.
    const QImage screen = restingScreen(program.display, program.run.root / "screen.png");
    const QRect editor(title->x - 40, title->y + title->height, x->name.x - title->x, 600);
    const std::optional<Ring> end = outgoingHandleEnd(screen, editor.intersected(screen.rect()));
    ASSERT_TRUE(end.has_value()) << "no handle end drawn";
    EXPECT_LE(end->bounds.width(), 12);
    EXPECT_EQ(end->filledCentre, 0) << "the first point's handle shows as hovered";

    // The handle dragged right and a little up with Shift held ends exactly horizontal; the
    // corners stay, so the curve is stored as the four handle values.
    const QPoint from = end->bounds.center();
    program.input({"mousemove", QString::number(from.x()), QString::number(from.y())});
    program.input({"keydown", "shift"});
    program.input({"mousedown", "1"});
    for (int step = 1; step <= 3; ++step)
        program.input({"mousemove", QString::number(from.x() + 20 * step), QString::number(from.y() - 7 * step)});
    program.input({"mouseup", "1"});
    program.input({"keyup", "shift"});
    program.settle();
    const std::string stored = ScreenSession::value(program.finish(), "0.1", "X");
    const std::string prefix = "0.00,0.00,直線移動(時間制御),0|";
    ASSERT_EQ(stored.rfind(prefix, 0), 0u) << stored;
    const QStringList values = QString::fromStdString(stored.substr(prefix.size())).split(',');
    ASSERT_EQ(values.size(), 4) << stored;
    EXPECT_GT(values[0].toDouble(), 0.3);
    EXPECT_EQ(values[1], "0") << "the handle is not horizontal";
    EXPECT_EQ(values[2], "0.25");
    EXPECT_EQ(values[3], "0.25");
}
