// The preview and the timeline as a user meets them on an X server (Xvfb, managed by openbox), both
// floating at stored places: the picture enlarged keeps each frame pixel a sharp square and reduced
// keeps one-pixel lines; an object dragged to another layer shows in the preview at once; the
// ruler's range band follows the range set with the "[" and "]" keys. The pixels are read back from
// screenshots. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// style.conf [Layout]: the transport bar's height, the scroll bars' thickness, the ruler's
// height, the layer headers' width and a layer's height.
constexpr int kTransport = 36, kBar = 16, kRuler = 32, kHeaders = 110, kLayer = 30;

// The preview floating at (1300, 100), without the level meter, at a display zoom.
std::string previewAt(int zoom)
{
    return "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=500\r\nDisplayZoom="
        + std::to_string(zoom) + "\r\n[Player]\r\nVisibleLevelMeter=0\r\n";
}

// The timeline floating at (100, 740).
const std::string kTimeline = "[Window.edit]\r\nfloating=1\r\nhide=0\r\nx=100\r\ny=740\r\nw=600\r\nh=280\r\n";

// Every pixel of a box of the screen (offsets from a point) passes the test.
bool allIn(const QImage& screen, QPoint centre, int dx0, int dx1, int dy0, int dy1,
    const std::function<bool(QRgb)>& test)
{
    for (int y = centre.y() + dy0; y < centre.y() + dy1; ++y)
        for (int x = centre.x() + dx0; x < centre.x() + dx1; ++x)
            if (!test(screen.pixel(x, y)))
                return false;
    return true;
}

// A wheel turn towards the user over the picture: the next frame (the same picture) is
// rendered, whatever became of the request made while the pane was being shown.
void nextFrame(ScreenSession& program, QPoint at)
{
    program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
    program.input({"click", "5"});
}

// Waits for the docked picture (the green box inside the main window), rests the pointer on
// it, runs first with it there, then makes the preview a separate window from its menu
// (ウィンドウ配置 > ウィンドウを分離).
void separatePreview(ScreenSession& program, const std::function<void()>& first)
{
    const QRect client = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(client.isNull());
    QRect picture;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        picture = {};
        for (int y = client.top(); !s.isNull() && y < client.bottom(); y += 4)
            for (int x = client.left(); x < client.right(); x += 4)
                if (TestSupport::near(s.pixel(x, y), 0, 255, 0, 16))
                    picture |= QRect(x, y, 1, 1);
        return picture.width() > 100 && picture.height() > 50;
    }, TestSupport::kScreenWaitMs)) << "no picture in the docked preview";
    const QPoint at = picture.center() + QPoint(picture.width() / 4, picture.height() / 4);
    program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
    first();
    program.input({"click", "3"});
    ASSERT_TRUE(program.waitForMenuAt(at.x(), at.y())) << "no preview menu";
    for (const char* key : {"Up", "Right", "Up", "Up", "Up"})
        program.input({"key", key});
    program.input({"key", "Return"});
}

class PreviewScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
        ASSERT_TRUE(media.isValid());
    }
    std::string mediaPath(const char* name) const { return (media.path() + "/" + name).toStdString(); }

    TestSupport::XServer server;
    QTemporaryDir media;
};

// A 640 x 360 picture: a one-pixel checkerboard in the middle 80 x 80, elsewhere a white line
// on every fourth column.
TEST_F(PreviewScreen, EnlargedPixelsStaySharpAndReducedLinesStayVisible)
{
    QImage picture(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool checker = std::abs(x - 320) < 40 && std::abs(y - 180) < 40;
            const bool white = checker ? (x + y) % 2 == 1 : x % 4 == 0;
            picture.setPixel(x, y, white ? 0xffffffff : 0xff000000);
        }
    ASSERT_TRUE(picture.save(QString::fromStdString(mediaPath("lines.png"))));
    const std::string project = TestSupport::sceneHeader(640, 360)
        + TestSupport::object(0, 0, 0, 9, {"画像ファイル\nファイル=" + mediaPath("lines.png"), "標準描画"});
    auto grey = [](QRgb c, int level, int tolerance) { return TestSupport::near(c, level, level, level, tolerance); };

    {
        // At 400 % the bars show and the middle of the frame is in the middle of the area: the
        // checkerboard as sharp 4 x 4 squares, black or white and nothing between (looked at
        // beside the middle, where a focused object's handle would be drawn).
        ScreenSession program(server.display, previewAt(400), project);
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QRect client = program.settledArea("プレビュー編集");
        ASSERT_FALSE(client.isNull());
        const QPoint centre(client.left() + (client.width() - kBar) / 2,
            client.top() + (client.height() - kTransport - kBar) / 2);
        nextFrame(program, centre - QPoint(100, 100));
        QImage screen;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            screen = program.shot();
            return !screen.isNull() && !allIn(screen, centre, 30, 54, 30, 54, [](QRgb c) { return qRed(c) < 100; });
        }, 60000)) << "no picture in the preview";
        EXPECT_TRUE(allIn(screen, centre, 30, 54, 30, 54, [&](QRgb c) { return grey(c, 0, 12) || grey(c, 255, 12); }))
            << "greys between black and white: the enlarged picture is smoothed";
        program.finish();
    }
    {
        // At 25 % each screen pixel covers four columns, one of them white: a dark grey
        // everywhere, not black where the lines fell between the samples.
        ScreenSession program(server.display, previewAt(25), project);
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QRect client = program.settledArea("プレビュー編集");
        ASSERT_FALSE(client.isNull());
        const QPoint centre(client.left() + client.width() / 2, client.top() + (client.height() - kTransport) / 2);
        nextFrame(program, centre - QPoint(100, 100));
        QImage screen;
        // The area outside the picture is the style's OutsideDisplay (101010).
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            screen = program.shot();
            return !screen.isNull()
                && allIn(screen, centre, 24, 40, -8, 8, [&](QRgb c) { return !grey(c, 0x10, 3); });
        }, 60000)) << "no picture in the preview";
        EXPECT_TRUE(allIn(screen, centre, 24, 40, -8, 8, [&](QRgb c) { return grey(c, 64, 24); }))
            << "the one-pixel lines vanished from the reduced picture: " << std::hex << screen.pixel(centre + QPoint(24, 0));
        program.finish();
    }
}

// A 1920 x 1080 and a 3840 x 2160 picture of fine stripes, fitted into the preview: every
// painted pixel is the average of the picture pixels it covers (within a few levels), as a
// reference reduction of the picture to the painted size computes it.
TEST_F(PreviewScreen, AFittedFrameShowsTheAverageOfThePixelsItCovers)
{
    // Stripes one to a few pixels wide in each channel, no channel near the area's own 101010.
    const auto source = [](int x, int y) {
        return qRgb(40 + (x % 5) * 50, 40 + ((y / 2) % 4) * 60, 40 + (x + y) % 200);
    };
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        SCOPED_TRACE(width);
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, source(x, y));
        const std::string file = mediaPath(width > 2000 ? "stripes4k.png" : "stripes.png");
        ASSERT_TRUE(picture.save(QString::fromStdString(file)));
        const std::string project = TestSupport::sceneHeader(width, height)
            + TestSupport::object(0, 0, 0, 9, {"画像ファイル\nファイル=" + file, "標準描画"});
        ScreenSession program(server.display, previewAt(0), project);
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QRect client = program.settledArea("プレビュー編集");
        ASSERT_FALSE(client.isNull());
        const QRect area(client.left(), client.top(), client.width(), client.height() - kTransport);
        // The painted picture: what is not the area's own colour.
        QImage screen;
        QRect painted;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            screen = program.shot();
            painted = {};
            for (int y = area.top(); !screen.isNull() && y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (!TestSupport::near(screen.pixel(x, y), 0x10, 0x10, 0x10, 3))
                        painted |= QRect(x, y, 1, 1);
            // The frame's place is painted black before its picture comes, which has no dark pixel.
            const auto dark = [&](QPoint p) { return TestSupport::near(screen.pixel(p), 0, 0, 0, 30); };
            return painted.width() > 200 && painted.height() > 100 && !dark(painted.topLeft() + QPoint(2, 2))
                && !dark(painted.bottomRight() - QPoint(2, 2));
        }, TestSupport::kScreenWaitMs)) << "no picture in the preview";
        // The reference: each painted pixel's share of the picture, column and row apart.
        const double sx = double(width) / painted.width(), sy = double(height) / painted.height();
        const auto shares = [](double begin, double end, int limit) {
            std::vector<std::pair<int, double>> parts;
            for (int k = int(begin); k < limit && k < end; ++k)
                if (const double part = std::min(end, k + 1.0) - std::max(begin, double(k)); part > 0)
                    parts.push_back({k, part / (end - begin)});
            return parts;
        };
        int wrong = 0;
        QString first;
        for (int py = 0; py < painted.height(); ++py) {
            const auto rows = shares(py * sy, (py + 1) * sy, height);
            for (int px = 0; px < painted.width(); ++px) {
                // The focused object's handle is drawn over the middle.
                if (std::abs(px - painted.width() / 2) < 24 && std::abs(py - painted.height() / 2) < 24)
                    continue;
                double r = 0, g = 0, b = 0;
                for (const auto& [x, across] : shares(px * sx, (px + 1) * sx, width))
                    for (const auto& [y, down] : rows) {
                        const QRgb c = source(x, y);
                        r += across * down * qRed(c);
                        g += across * down * qGreen(c);
                        b += across * down * qBlue(c);
                    }
                const QRgb shown = screen.pixel(painted.left() + px, painted.top() + py);
                if (std::abs(qRed(shown) - r) > 4 || std::abs(qGreen(shown) - g) > 4 || std::abs(qBlue(shown) - b) > 4) {
                    if (wrong++ == 0)
                        first = QString("(%1, %2) shows %3 for %4 %5 %6").arg(px).arg(py).arg(shown, 0, 16).arg(r).arg(g).arg(b);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << painted.width() << " x " << painted.height() << ", first " << first.toStdString();
        program.finish();
    }
}

// A red background under a blue one; dragged from layer 0 to layer 2 it comes on top, and the
// preview shows it at once, without a change of frame.
TEST_F(PreviewScreen, AnObjectDraggedToAnotherLayerShowsInThePreviewAtOnce)
{
    const std::string project = TestSupport::sceneHeader(640, 360)
        + TestSupport::object(0, 0, 0, 99, {"図形\n図形の種類=背景\n色=ff0000", "標準描画"})
        + TestSupport::object(1, 1, 0, 99, {"図形\n図形の種類=背景\n色=0000ff", "標準描画"});
    ScreenSession program(server.display, previewAt(0) + kTimeline, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect preview = program.settledArea("プレビュー編集"), timeline = program.settledArea("^レイヤー編集$");
    ASSERT_FALSE(preview.isNull());
    ASSERT_FALSE(timeline.isNull());
    // Off the middle, where the focused object's handle is drawn.
    const QPoint inside(preview.left() + preview.width() / 2 + 80, preview.top() + (preview.height() - kTransport) / 2 + 50);
    auto shows = [&](int r, int g, int b) {
        return TestSupport::waitUntil([&] {
            const QImage s = program.shot();
            return !s.isNull() && TestSupport::near(s.pixel(inside), r, g, b, 16);
        }, TestSupport::kScreenWaitMs);
    };
    ASSERT_TRUE(shows(0, 0, 255)) << "the blue background is not shown";

    const QString x = QString::number(timeline.left() + kHeaders + 50);
    auto layerY = [&](int layer) { return timeline.top() + kRuler + layer * kLayer + kLayer / 2; };
    program.input({"mousemove", x, QString::number(layerY(0))});
    program.input({"mousedown", "1"});
    for (int y = layerY(0) + 6; y <= layerY(2); y += 6)
        program.input({"mousemove", x, QString::number(y)});
    program.input({"mousemove", x, QString::number(layerY(2))});
    program.input({"mouseup", "1"});
    EXPECT_TRUE(shows(255, 0, 0)) << "the preview still shows the picture from before the drag";
    const std::string resumed = program.finish();
    EXPECT_NE(resumed.find("layer=2"), std::string::npos) << resumed;
}

// "[" at frame 10 sets the range to the scene's end; "]" at frame 60 ends it there, and the
// ruler's band (its lower half) ends there too.
TEST_F(PreviewScreen, TheRulersBandEndsAtTheRangeEndSetWithTheKey)
{
    const std::string project = TestSupport::sceneHeader(640, 360)
        + TestSupport::object(0, 0, 0, 299, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"});
    ScreenSession program(server.display, kTimeline, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect timeline = program.settledArea("^レイヤー編集$");
    ASSERT_FALSE(timeline.isNull());
    // At the timeline's first zoom a frame is a pixel, from frame 0 at the headers' edge.
    auto frameX = [&](int frame) { return timeline.left() + kHeaders + frame; };
    auto atFrame = [&](int frame, const char* key) {
        program.input({"mousemove", QString::number(frameX(frame)), QString::number(timeline.top() + 8)});
        program.input({"click", "1"});
        program.input({"key", key});
    };
    atFrame(10, "bracketleft");
    atFrame(60, "bracketright");
    const int bandY = timeline.top() + kRuler - 4;
    QImage screen;
    // FrameRangeSelect (3d6f9f) inside the range, FrameRangeOutside (141414) after it. The band
    // after "[" alone runs on to the scene's end: the ruler looked at shows both keys' range.
    const auto inside = [&] { return TestSupport::near(screen.pixel(frameX(35), bandY), 0x3d, 0x6f, 0x9f, 8); };
    const auto after = [&] { return TestSupport::near(screen.pixel(frameX(105), bandY), 0x14, 0x14, 0x14, 8); };
    TestSupport::waitUntil([&] {
        screen = program.shot();
        return !screen.isNull() && inside() && after();
    }, TestSupport::kScreenWaitMs);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(inside()) << "no range band";
    EXPECT_TRUE(after()) << "the band runs past the range end: " << std::hex << screen.pixel(frameX(105), bandY);
    program.finish();
}

// The volume button near the transport bar's right end (19 x 16 at 44 pixels from the right
// and 10 from the top of the bar's 36): dragged down 20 pixels it lowers the volume by 10 and
// shows the value beside itself, right of the button from its top, not below the pointer.
// The zoom button right of it shows the magnifier with its plus.
TEST_F(PreviewScreen, TheVolumeButtonShowsItsValueBesideItselfWhileDragged)
{
    ScreenSession program(server.display,
        "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=900\r\ny=100\r\nw=600\r\nh=500\r\n[Player]\r\n"
        "VisibleLevelMeter=0\r\nVolume=100\r\n",
        TestSupport::sceneHeader(640, 360));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const int buttonRight = client.right() + 1 - 25, buttonTop = client.bottom() + 1 - kTransport + 10;
    const QPoint press(buttonRight - 9, buttonTop + 8);
    // The magnifier's ring on the zoom button's left and its handle at the lower right, where
    // a plus alone leaves the bar's ground.
    auto light = [](const QImage& screen, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += qRed(screen.pixel(x, y)) > 0x80 && qGreen(screen.pixel(x, y)) > 0x80;
        return count;
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage screen = program.shot();
        return !screen.isNull() && light(screen, buttonRight, buttonTop + 3, buttonRight + 4, buttonTop + 10) >= 2
            && light(screen, buttonRight + 14, buttonTop + 11, buttonRight + 19, buttonTop + 16) >= 2;
    }, TestSupport::kScreenWaitMs)) << "the zoom button shows no magnifier";
    program.input({"mousemove", QString::number(press.x()), QString::number(press.y())});
    program.input({"mousedown", "1"});
    program.input({"mousemove", QString::number(press.x()), QString::number(press.y() + 10)});
    program.input({"mousemove", QString::number(press.x()), QString::number(press.y() + 20)});
    // The tip's pale yellow right of the button, level with its top half.
    auto tipBeside = [&](const QImage& screen) {
        int yellow = 0;
        for (int y = buttonTop + 2; y < buttonTop + 8; ++y)
            for (int x = buttonRight + 4; x < buttonRight + 20; ++x)
                yellow += TestSupport::near(screen.pixel(x, y), 255, 255, 220, 6);
        return yellow > 30;
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage screen = program.shot();
        return !screen.isNull() && tipBeside(screen);
    }, TestSupport::kScreenWaitMs)) << "no value tip beside the volume button";
    program.input({"mouseup", "1"});
    program.finish();
    const std::string settings = program.run.readFile(program.run.dataFolder() / "tarvok2.ini");
    EXPECT_EQ(ScreenSession::value(settings, "Player", "Volume"), "90");
}

// The docked preview at frame 60 (00:00:02.00) made a separate window from its own menu
// (the last entry's submenu, "ウィンドウを分離" third from its end): the new window shows the
// frame's picture and, at once, the frame's time and place in its transport bar, the same
// bar a frame forward and back again shows.
TEST_F(PreviewScreen, APreviewMadeASeparateWindowShowsTheCurrentFrameAtOnce)
{
    std::string project = TestSupport::sceneHeader(640, 360) + "cursor.frame=60\n"
        + TestSupport::object(0, 0, 0, 99, {"図形\n図形の種類=背景\n色=00ff00", "標準描画"});
    ScreenSession program(server.display, "[Player]\r\nVisibleLevelMeter=0\r\n", project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    auto green = [](QRgb c) { return TestSupport::near(c, 0, 255, 0, 16); };
    ASSERT_NO_FATAL_FAILURE(separatePreview(program, [] {}));

    const QRect preview = program.settledArea("プレビュー編集");
    ASSERT_FALSE(preview.isNull()) << "the preview did not become a window";
    // The time counter at the bar's left end.
    const QRect counter(preview.left() + 6, preview.bottom() + 1 - kTransport, 90, kTransport);
    QImage first;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        if (s.isNull() || !green(s.pixel(preview.center() - QPoint(0, kTransport))))
            return false;
        first = s.copy(counter);
        return true;
    }, TestSupport::kScreenWaitMs)) << "the new window does not show the frame's picture";
    // A wheel turn towards the user and one away: frame 61, then 60 again, drawn afresh.
    const QPoint inside = preview.center() - QPoint(0, kTransport);
    program.input({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
    program.input({"click", "5"});
    program.input({"click", "4"});
    // The bar follows the frame that comes back from its render.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.shot().copy(counter) == first; }, TestSupport::kScreenWaitMs))
        << "the new window's transport bar did not show the current frame at once";
    program.finish();
}

// The preview made a separate window while the scene plays: the new window's play button
// shows the pause sign at once (playback goes on), and the play sign again once stopped.
TEST_F(PreviewScreen, APreviewMadeASeparateWindowDuringPlaybackShowsThePauseButton)
{
    std::string project = TestSupport::sceneHeader(640, 360)
        + TestSupport::object(0, 0, 0, 8999, {"図形\n図形の種類=背景\n色=00ff00", "標準描画"});
    ScreenSession program(server.display, "[Player]\r\nVisibleLevelMeter=0\r\n", project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    auto green = [](QRgb c) { return TestSupport::near(c, 0, 255, 0, 16); };
    // A click on the picture gives the main window the keyboard; Space plays.
    ASSERT_NO_FATAL_FAILURE(separatePreview(program, [&] {
        program.input({"click", "1"});
        program.input({"key", "space"});
    }));

    const QRect preview = program.settledArea("プレビュー編集");
    ASSERT_FALSE(preview.isNull()) << "the preview did not become a window";
    // The play button: 24 pixels square, 284 from the bar's right end, 6 below its top. The
    // play triangle covers both the button's centre and a point 9 pixels in from its left,
    // where the pause sign's first bar lies; its bars leave the centre empty. The sign is dim:
    // the two differ by little.
    const QPoint button(preview.right() + 1 - 284, preview.bottom() + 1 - kTransport + 6);
    const QPoint centre = button + QPoint(12, 12), bar = button + QPoint(9, 12);
    auto pauseShown = [&](const QImage& s) {
        const QRgb b = s.pixel(bar);
        return !TestSupport::near(s.pixel(centre), qRed(b), qGreen(b), qBlue(b), 8);
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && green(s.pixel(preview.center() - QPoint(0, kTransport)));
    }, TestSupport::kScreenWaitMs)) << "the new window does not show the picture";
    EXPECT_TRUE(pauseShown(program.shot())) << "the new window's play button does not show playback";

    // The stop button, the next one along.
    const QPoint stop = centre + QPoint(kTransport - 6, 0);
    program.input({"mousemove", QString::number(stop.x()), QString::number(stop.y())});
    program.input({"click", "1"});
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && !pauseShown(s);
    }, TestSupport::kScreenWaitMs)) << "the play sign did not come back once stopped";
    program.finish();
}

} // namespace
