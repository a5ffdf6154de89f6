// A colour row of the object settings as a person meets it on an X server (Xvfb under
// openbox), driven with xdotool: its decimal components give way to the picking prompt and
// come back when the pick is cancelled, each time on a clean ground (not painted over what
// showed before); Tab from the number field above the row opens the row's hex entry; and the
// entry of a colour that may be none says so in the language in use.
// What shows is read from the screen's pixels and the painted-text log.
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

// The style's text colour: a stroke of a painted text.
bool lit(QRgb c) { return near(c, 0xe0, 0xe0, 0xe0, 40); }

// Where the components text was drawn, with some room around it.
QRect around(const Painted& p) { return QRect(p.x - 2, p.y - 2, p.width + 60, p.height + 4); }

TEST(ColourRowScreen, TheComponentsRepaintCleanlyAroundAPickAndTabReachesTheHexEntry)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return;
    // A figure with a gradation whose start colour is none; a language file in use.
    std::string figure = object(0, 0, 0, 299, {"図形\n色=ff8000", "標準描画", "グラデーション\n開始色="});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure,
        "[Translate]\r\nLanguage=en\r\n[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1200\r\ny=60\r\nw=600\r\nh=1000\r\n",
        [](ProgramRun& run) { run.writeFile(run.dataFolder() / "Language" / "en.tvl2", "[Effect]\r\n未指定=unset\r\n"); });
    ASSERT_TRUE(program.started) << program.run.standardError();
    // The empty start colour's entry shows its placeholder in the language's words.
    EXPECT_TRUE(lastPainted(program.painted(), "unset").has_value());
    EXPECT_FALSE(lastPainted(program.painted(), "未指定").has_value());

    const std::optional<Painted> numbers = lastPainted(program.painted(), "255,128,0");
    const std::optional<Row> colour = rowOf(program.painted(), "色", 0);
    ASSERT_TRUE(numbers && colour && colour->value) << "the colour row was not drawn";
    const QRect box = around(*numbers);
    const QImage before = screenOf(program);
    ASSERT_FALSE(before.isNull());

    // 1. The pick button (a small button's width and a margin left of the swatch, which lies
    // as far left of the components): the prompt takes the numbers' place. Where the numbers'
    // strokes were and the prompt has none, the ground shows again.
    size_t mark = program.painted().size();
    program.clickAt(numbers->x - 2 * 24 + 10, numbers->centreY());
    ASSERT_TRUE(lastPainted(program.painted(), "マウスクリックで色を取得", mark)) << "no picking prompt";
    const QImage picking = screenOf(program);
    ASSERT_FALSE(picking.isNull());
    int strokes = 0, cleared = 0;
    for (int y = numbers->y; y < numbers->y + numbers->height; ++y)
        for (int x = numbers->x; x < numbers->x + numbers->width; ++x)
            if (lit(before.pixel(x, y))) {
                ++strokes;
                cleared += near(picking.pixel(x, y), qRed(before.pixel(box.topLeft())),
                               qGreen(before.pixel(box.topLeft())), qBlue(before.pixel(box.topLeft())), 6)
                    ? 1
                    : 0;
            }
    ASSERT_GT(strokes, 20);
    EXPECT_GT(cleared, strokes / 5) << "the prompt is painted over the numbers (" << cleared << " of " << strokes
                                    << " of their strokes cleared)";

    // 2. A click on the row's own name cancels the pick: the numbers show as they did.
    mark = program.painted().size();
    program.clickAt(colour->name.x + 4, colour->name.centreY());
    ASSERT_TRUE(lastPainted(program.painted(), "255,128,0", mark)) << "the numbers did not come back";
    const QImage cancelled = screenOf(program);
    ASSERT_FALSE(cancelled.isNull());
    int differing = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb a = before.pixel(x, y), b = cancelled.pixel(x, y);
            differing += near(b, qRed(a), qGreen(a), qBlue(a), 8) ? 0 : 1;
        }
    EXPECT_EQ(differing, 0) << "the numbers are painted over what is left of the prompt";

    // 3. Tab in the line width's field (the number row above the colour) opens the hex entry:
    // what is typed next is the colour.
    const std::optional<Row> lineWidth = rowOf(program.painted(), "ライン幅", 0);
    ASSERT_TRUE(lineWidth && lineWidth->value);
    program.clickAt(lineWidth->value->x + lineWidth->value->width / 2, lineWidth->value->centreY());
    program.input({"key", "Tab"});
    program.input({"type", "00ff00"});
    program.input({"key", "Return"});
    program.settle();
    const std::filesystem::path png = program.run.root / "screen.png";
    EXPECT_EQ(shown(program, "色", 0, png), "00ff00");
    EXPECT_TRUE(lastPainted(program.painted(), "0,255,0").has_value());
    const std::string saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "色"), "00ff00") << saved;
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "ライン幅"), "4000") << saved;
}

} // namespace
