// The preview's transport bar as a user meets it on an X server (Xvfb, managed by openbox):
// the play button shows one sign at a time. Played and paused, or played and stopped, it
// shows the play triangle alone, with nothing of the pause bars left beside it; in the
// docked preview and in the preview made a separate window. Read back from screenshots.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/SettledArea.h"

namespace {

using namespace TestSupport;

constexpr int kTransport = 36;

// The play button (24 pixels square) of a bar whose top and right end are known: 284 pixels
// from the bar's right end, 6 below its top. The play triangle covers the button's centre;
// the pause sign's right bar covers (16, 8), which the triangle leaves bare.
struct PlayButton {
    QPoint corner;
    QRgb ground = 0;
    QPoint centre() const { return corner + QPoint(12, 12); }
    QPoint pauseBar() const { return corner + QPoint(16, 8); }
    QPoint stop() const { return corner + QPoint(kTransport - 6 + 12, 12); }
    bool bare(const QImage& s, QPoint p) const { return near(s.pixel(p), qRed(ground), qGreen(ground), qBlue(ground), 6); }
};

QImage screenOf(const PaintedRun& program)
{
    const std::filesystem::path png = program.run.root / "screen.png";
    return shoot(program.display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
}

bool waitFor(const PaintedRun& program, const std::function<bool(const QImage&)>& test, int timeoutMs = kScreenWaitMs)
{
    return waitUntil([&] {
        const QImage s = screenOf(program);
        return !s.isNull() && test(s);
    }, timeoutMs);
}

// Play then pause, and play then stop: each time the button ends with the triangle alone.
void playPauseAndStop(PaintedRun& program, const PlayButton& button, const char* where)
{
    // The pointer leaves the bar after each click: the screenshots show it.
    auto click = [&](QPoint p) {
        program.input({"mousemove", QString::number(p.x()), QString::number(p.y())});
        program.input({"click", "1"});
        program.input({"mousemove", QString::number(p.x()), QString::number(button.corner.y() - 60)});
    };
    for (const bool stop : {false, true}) {
        click(button.centre());
        ASSERT_TRUE(waitFor(program, [&](const QImage& s) { return !button.bare(s, button.pauseBar()); }))
            << where << ": no pause sign while playing";
        click(stop ? button.stop() : button.centre());
        EXPECT_TRUE(waitFor(program, [&](const QImage& s) {
            return !button.bare(s, button.centre()) && button.bare(s, button.pauseBar());
        })) << where << (stop ? ": after stop" : ": after pause")
                   << " the play sign is drawn over what is left of the pause sign";
    }
}

TEST(TransportScreen, ThePlayButtonShowsTheTriangleAloneAfterPauseAndStop)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const std::string project = sceneHeader(640, 360) + object(0, 0, 0, 8999, {"図形\n図形の種類=背景\n色=00ff00", "標準描画"});
    PaintedRun program(server.display, project, "[Player]\r\nVisibleLevelMeter=0\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();

    // The docked bar: its time counter's text (centred in the bar, 6 pixels in from its left
    // end) gives the bar's height and ground; the ground runs unbroken from the seek bar's end
    // to the bar's right end, above the buttons.
    const std::optional<Painted> counter = lastPainted(program.painted(), "00:00:00.00");
    ASSERT_TRUE(counter) << "no time counter drawn";
    const int barTop = counter->centreY() - kTransport / 2;
    QImage screen = screenOf(program);
    ASSERT_FALSE(screen.isNull());
    PlayButton docked;
    docked.ground = screen.pixel(counter->x - 4, barTop + 3);
    int right = -1;
    for (int x = counter->x + counter->width + 10, run = 0; x < screen.width(); ++x) {
        const QRgb c = screen.pixel(x, barTop + 3);
        if (near(c, qRed(docked.ground), qGreen(docked.ground), qBlue(docked.ground), 4)) {
            ++run;
        } else {
            if (run >= 250) {
                right = x;
                break;
            }
            run = 0;
        }
    }
    ASSERT_GT(right, 0) << "the docked transport bar's right end was not found";
    docked.corner = QPoint(right - 284, barTop + 6);
    ASSERT_NO_FATAL_FAILURE(playPauseAndStop(program, docked, "docked"));

    // The preview made a separate window from its own menu (the last entry's submenu,
    // "ウィンドウを分離" third from its end), opened over the picture above the bar.
    const QPoint picture(right - 300, barTop - 100);
    program.input({"mousemove", QString::number(picture.x()), QString::number(picture.y())});
    program.input({"click", "3"});
    ASSERT_TRUE(waitFor(program, [&](const QImage& s) { return near(s.pixel(picture + QPoint(40, 12)), 255, 255, 255, 12); }))
        << "no preview menu";
    for (const char* key : {"Up", "Right", "Up", "Up", "Up"})
        program.input({"key", key});
    program.input({"key", "Return"});
    const QRect floating = settledClientArea(program.display, "プレビュー編集");
    ASSERT_FALSE(floating.isNull()) << "the preview did not become a window";
    PlayButton separate;
    separate.corner = QPoint(floating.right() + 1 - 284, floating.bottom() + 1 - kTransport + 6);
    ASSERT_TRUE(waitFor(program, [&](const QImage& s) {
        separate.ground = s.pixel(floating.left() + 2, floating.bottom() - 2);
        return near(s.pixel(floating.center() - QPoint(0, kTransport)), 0, 255, 0, 16);
    })) << "the new window does not show the picture";
    playPauseAndStop(program, separate, "separate window");
    program.finish();
}

} // namespace
