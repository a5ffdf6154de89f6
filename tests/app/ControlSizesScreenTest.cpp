// Sizes and places of small controls as the real program draws them on an X server (Xvfb
// under openbox): the seek bar's knob and groove at the fractions of a pixel that the bar's
// height gives them, and the layer pane's sliders a margin right of their labels' column.
// Read back from the screen's pixels, placed by the painted-text log.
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

// The style's [Layout]: the transport bar's height, the settings rows' label width and margin.
constexpr int kTransport = 36, kHeaderWidth = 110, kMargin = 4;

// How much of a pixel a fill of colour `full` over the ground covers, from the channel in
// which the two differ most.
double coverage(QRgb c, QRgb ground, QRgb full)
{
    int channel = 0, spread = 0;
    const int g[3] = {qRed(ground), qGreen(ground), qBlue(ground)}, f[3] = {qRed(full), qGreen(full), qBlue(full)},
              v[3] = {qRed(c), qGreen(c), qBlue(c)};
    for (int k = 0; k < 3; ++k)
        if (std::abs(f[k] - g[k]) > spread) {
            spread = std::abs(f[k] - g[k]);
            channel = k;
        }
    return spread == 0 ? 0.0 : double(v[channel] - g[channel]) / double(f[channel] - g[channel]);
}

// The extent of a fill along a line through it, in pixels: the coverage summed from the
// inside point outwards both ways until the ground shows.
double extent(const QImage& s, QPoint inside, QPoint step, QRgb ground)
{
    const QRgb full = s.pixel(inside);
    double sum = 1.0;
    for (const int sign : {-1, 1})
        for (QPoint p = inside + sign * step;; p += sign * step) {
            const double c = coverage(s.pixel(p), ground, full);
            if (c < 0.02)
                break;
            sum += std::min(c, 1.0);
        }
    return sum;
}

TEST(ControlSizesScreen, TheSeekBarKeepsItsFractionalSizesAndTheLayerSlidersStandClearOfTheirLabels)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return;
    // A scene so long that the timeline's visible band, marked over the seek bar from its
    // start, is narrower than a pixel: its marks stay under the knob's middle.
    PaintedRun program(server.display, sceneHeader(640, 360) + object(0, 0, 0, 899999, {"図形", "標準描画"}),
        "[Player]\r\nVisibleLevelMeter=0\r\n"
        "[Window.layer.setting]\r\nfloating=1\r\nhide=0\r\nx=1660\r\ny=100\r\nw=250\r\nh=200\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    // The layer pane's own window, shown and framed, before the screen is read.
    const QRect pane = mainWindowShown(program.display, program.run, "レイヤー設定");
    ASSERT_FALSE(pane.isNull()) << "no layer pane";
    const std::filesystem::path png = program.run.root / "screen.png";
    ASSERT_TRUE(shoot(program.display, png));
    const QImage s(QString::fromStdString(png.string()));
    ASSERT_FALSE(s.isNull());

    // 1. The seek bar, right of the time counter; its knob at frame 0, the bar's left end. With
    // the bar 36 pixels high: margin 4.5, half-width k = 5.4, a knob 2k = 10.8 wide from
    // 3.5 to 32.5, a groove k high.
    const std::optional<Painted> counter = lastPainted(program.painted(), "00:00:00.00");
    ASSERT_TRUE(counter) << "no time counter drawn";
    const int row = counter->centreY();
    const QRgb ground = s.pixel(counter->x - 3, row);
    int knobLeft = -1;
    for (int x = counter->x + counter->width + 2; x < counter->x + counter->width + 40 && knobLeft < 0; ++x)
        if (!near(s.pixel(x, row - 8), qRed(ground), qGreen(ground), qBlue(ground), 6))
            knobLeft = x;
    ASSERT_GT(knobLeft, 0) << "no knob right of the time counter";
    const double margin = kTransport * 0.125, k = std::max((kTransport - 2 * margin) * 0.2, 3.0);
    const QPoint knob(knobLeft + 3, row - 8);
    EXPECT_NEAR(extent(s, knob, QPoint(1, 0), ground), 2 * k, 0.15) << "knob width";
    // Its height in its first column, beside the band's marks (their points reach the knob's
    // top and bottom edges in its middle).
    EXPECT_NEAR(extent(s, QPoint(knobLeft, row), QPoint(0, 1), ground), kTransport - 2 * margin + 2, 0.15)
        << "knob height";
    // The groove right of the visible band: its colour across the bar's middle, the bar's
    // ground above and below it (where the buttons further right have their bodies).
    auto isGround = [&](QRgb c) { return near(c, qRed(ground), qGreen(ground), qBlue(ground), 2); };
    int grooveX = -1;
    for (int x = knobLeft + 20; x < s.width() && grooveX < 0; ++x)
        if (near(s.pixel(x, row), 0x2a, 0x2a, 0x2a, 2) && isGround(s.pixel(x, row - 7)) && isGround(s.pixel(x, row + 7)))
            grooveX = x;
    ASSERT_GT(grooveX, 0) << "no groove";
    EXPECT_NEAR(extent(s, QPoint(grooveX, row), QPoint(0, 1), ground), k, 0.15) << "groove height";

    // 2. The layer pane: each slider begins a margin right of the label column, whose labels
    // stand a margin in from the pane's left.
    for (const char* label : {"X", "Y", "音量", "左右"}) {
        std::optional<Painted> name;
        for (const Painted& p : program.painted())
            if (p.text == label && pane.contains(p.x, p.centreY()))
                name = p;
        ASSERT_TRUE(name.has_value()) << label;
        EXPECT_EQ(name->x - pane.left(), kMargin) << label;
        const QRgb paneGround = s.pixel(name->x - 2, name->centreY());
        int slider = -1;
        for (int x = name->x + name->width + 2; x < name->x + 200 && slider < 0; ++x)
            if (!near(s.pixel(x, name->centreY()), qRed(paneGround), qGreen(paneGround), qBlue(paneGround), 3))
                slider = x;
        EXPECT_EQ(slider - name->x, kHeaderWidth + kMargin) << label;
    }
    program.finish();
}

} // namespace
