// The settings pane's gauge and rows follow the focused object while the timeline moves or
// stretches it and while undo and redo take that back and again: the real program on an X
// server, driven with xdotool, read back from the texts it paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// The last time line the gauge painted: the current time ("00:02.00 /") and the length
// (" 00:03.33").
struct GaugeTimes {
    std::string now, length;
};

GaugeTimes gaugeTimes(const std::vector<Painted>& painted)
{
    static const QRegularExpression now("^-?\\d\\d:\\d\\d\\.\\d\\d /$"), length("^ \\d\\d:\\d\\d\\.\\d\\d$");
    GaugeTimes times;
    for (const Painted& p : painted) {
        const QString text = QString::fromStdString(p.text);
        if (now.match(text).hasMatch())
            times.now = p.text;
        else if (length.match(text).hasMatch())
            times.length = p.text;
    }
    return times;
}

// The columns of an object's bar on a timeline line: the blue of a video object's gradient,
// across the few pixels of other colours that the bar's marks draw over it.
std::pair<int, int> barColumns(const QImage& screen, int from, int y)
{
    int left = -1, right = -1;
    for (int x = from; x < screen.width() && (right < 0 || x - right < 10); ++x) {
        const QRgb c = screen.pixel(x, y);
        if (qBlue(c) > qRed(c) + 40) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    return {left, right};
}

TEST(SettingGaugeScreen, TheGaugeAndTheRowsFollowTheObjectThroughTimelineDragsUndoAndRedo)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // Frames 30-129 with a key point at 80; X is 11 in the first section, 222 in the second.
    // Two pixels a frame on the timeline; the cursor at 90, in the second section.
    std::string figure = object(0, 0, 30, 129, {"図形", "標準描画\nX=11.00,222.00,333.00,直線移動,0"});
    figure.replace(figure.find("frame=30,129"), 12, "focus=1\nframe=30,80,129");
    PaintedRun program(server.display,
        sceneHeader(640, 360) + "cursor.frame=90\ndisplay.zoom=20000\n" + figure);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const std::filesystem::path png = program.run.root / "screen.png";

    auto expect = [&](const char* when, const std::string& now, const std::string& length, const std::string& x) {
        SCOPED_TRACE(when);
        program.settle();
        const GaugeTimes times = gaugeTimes(program.painted());
        EXPECT_EQ(times.now, now);
        EXPECT_EQ(times.length, length);
        EXPECT_EQ(shown(program, "X", 0, png), x);
    };
    expect("as loaded", "00:02.00 /", " 00:03.33", "222.00");

    const std::optional<Painted> layer = lastPainted(program.painted(), "Layer1");
    ASSERT_TRUE(layer.has_value());
    ASSERT_TRUE(shoot(program.display, png));
    // Below the object's name, which the bar carries at its top left.
    const int barY = layer->centreY() + 7;
    const auto [left, right] = barColumns(QImage(QString::fromStdString(png.string())), layer->x + 100, barY);
    ASSERT_GT(left, 0);
    ASSERT_NEAR(right - left + 1, 200, 2) << "the bar is 100 frames of 2 pixels";
    const QString y = QString::number(layer->centreY());
    auto drag = [&](int from, int by) {
        program.input({"mousemove", QString::number(from), y});
        program.input({"mousedown", "1"});
        for (int step = 1; step <= 4; ++step)
            program.input({"mousemove", QString::number(from + by * step / 4), y});
        program.input({"mouseup", "1"});
    };

    // Moved 20 frames later, taken at its frame 50 (away from the key point's mark, which a
    // press would move instead): the cursor is 40 frames into it, in the first section.
    drag(left + 40, 40);
    expect("moved", "00:01.33 /", " 00:03.33", "11.00");
    EXPECT_EQ(ScreenSession::value(program.save(), "0", "frame"), "50,100,149");
    program.input({"key", "ctrl+z"});
    expect("undone", "00:02.00 /", " 00:03.33", "222.00");
    program.input({"key", "ctrl+shift+z"});
    expect("redone", "00:01.33 /", " 00:03.33", "11.00");

    // The end stretched 20 frames: 120 frames long.
    drag(right + 40, 40);
    expect("stretched", "00:01.33 /", " 00:04.00", "11.00");
    EXPECT_EQ(ScreenSession::value(program.save(), "0", "frame"), "50,100,169");
    program.input({"key", "ctrl+z"});
    expect("stretch undone", "00:01.33 /", " 00:03.33", "11.00");
    program.finish();
}

// Times are counted in whole hundredths wherever a frame is shown as a time: at 25 frames a
// second, frame 870 begins at 34.80 s and 58 frames last 2.32 s, where seconds held in a double
// give 34.79 and 2.31. The ruler's label, the settings gauge's time line and the tip an object's
// pressed end edge shows are read as painted.
TEST(SettingGaugeScreen, TimesAreShownToTheHundredthTheFrameBeginsAt)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // Three pixels a frame: a ruler label every 30 frames; the timeline starts at frame 800.
    std::string figure = object(0, 0, 800, 857, {"図形", "標準描画"});
    figure.replace(figure.find("frame=800,857"), 13, "focus=1\nframe=800,857");
    PaintedRun program(server.display,
        sceneHeader(640, 360, 25) + "cursor.frame=829\ndisplay.frame=800\ndisplay.zoom=30000\n" + figure);
    ASSERT_TRUE(program.started) << program.run.standardError();
    program.settle();
    EXPECT_TRUE(lastPainted(program.painted(), "00:00:34.80")) << "the ruler's label at frame 870";
    EXPECT_FALSE(lastPainted(program.painted(), "00:00:34.79"));
    const GaugeTimes times = gaugeTimes(program.painted());
    EXPECT_EQ(times.now, "00:01.16 /");
    EXPECT_EQ(times.length, " 00:02.32");

    const std::optional<Painted> layer = lastPainted(program.painted(), "Layer1");
    ASSERT_TRUE(layer.has_value());
    const std::filesystem::path png = program.run.root / "screen.png";
    ASSERT_TRUE(shoot(program.display, png));
    const auto [left, right] = barColumns(QImage(QString::fromStdString(png.string())), layer->x + 100,
        layer->centreY() + 7);
    ASSERT_GT(left, 0);
    // Pressed on its end edge, the object shows where the edge stands and how long it is.
    program.input({"mousemove", QString::number(right - 1), QString::number(layer->centreY())});
    program.input({"mousedown", "1"});
    program.settle();
    EXPECT_TRUE(lastPainted(program.painted(), "00:00:34.32 ( 00:02.32 )"));
    program.input({"mouseup", "1"});
    program.finish();
}

} // namespace
