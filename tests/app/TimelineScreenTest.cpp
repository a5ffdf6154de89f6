// The real program on an X server (Xvfb, managed by openbox) with the timeline floating at its
// stored place: a screenshot taken with ffmpeg's x11grab shows A's bar, the cursor, a group's
// range and a hovered bar's frame where the pane draws them; a drag, Ctrl+Z, a click under an object's tooltip, Ctrl+C and Ctrl+V under the
// pointer sent with xdotool end in the projects a user expects; a file dragged in from another
// program through the desktop's drag protocol lands on a layer; the tempo dialog opened from the
// pane's menu redraws the grid; Space plays with the play cursor running over the rows. Where a
// tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

// The two figures of the first test: A on layer 0 over frames 0..29, B on layer 1 over 40..69.
std::string twoFigures()
{
    return TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
        + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"});
}

// The program on the X server with the timeline floating at (100, 700), 600 x 280 (its frame
// there); the project is written back to resume.tvp2 when it ends. editSettings: more keys of
// the settings' "Edit" section. A desktop run is started as a user starts the program, without
// automation: its dialogs wait for the mouse and the keyboard, and the warning box of the
// start-up is closed as a user would.
class ScreenRun {
public:
    ScreenRun(const QString& display, const std::string& project, const std::string& editSettings = {},
        bool desktop = false)
        : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        if (desktop)
            run.environment.remove("TARVOK2_AUTOMATION");
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=400\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=700\r\nw=600\r\nh=280\r\n[Edit]\r\nEditResume=1\r\n"
                + editSettings);
        run.writeFile(projectPath(), project);
        run.start({QString::fromStdString(projectPath().string())});
        const fs::path logs = run.dataFolder() / "Log";
        started = desktop ? waitUntil([&] {
            answerMessageBoxes(display);
            return run.waitForLog(logs, "startup finished.", 500);
        }, 2 * kScreenWaitMs)
                          : run.waitForLog(logs, "startup finished.", 2 * kScreenWaitMs);
        // The floating pane is mapped after start-up.
        started = started && !(pane = mainWindowShown(display, run, "^レイヤー編集$")).isNull();
    }
    ~ScreenRun() { printCommandLog(run); }
    // A point of the pane on the screen.
    QString x(int px) const { return QString::number(pane.x() + px); }
    QString y(int py) const { return QString::number(pane.y() + py); }
    // Sends the input and returns once the program has handled it.
    void input(const QStringList& args)
    {
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    // Ends the program; the resumed project it wrote.
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }

    fs::path projectPath() const { return run.root / "p.tvp2"; }
    QString display;
    ProgramRun run;
    QRect pane; // the timeline's client area on the screen
    bool started = false;
};

QImage screenshot(const QString& display, const fs::path& png)
{
    return shoot(display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
}

// Strokes two pixels wide centred on a pixel's edge: the pixel a stroke covers whole, the
// pixels it covers half on either side, and the pixels past it untouched. Each is told
// from what lay under it (the same place before the stroke, or a colour of the same kind),
// so the stroke's own colour need not be known: a pixel covered by a part c of a stroke is
// under + c x (whole - under), "whole" being what the stroke makes of that under.
bool coveredBy(QRgb pixel, QRgb under, QRgb whole, double part)
{
    const int channels[3][3] = {{qRed(pixel), qRed(under), qRed(whole)}, {qGreen(pixel), qGreen(under), qGreen(whole)},
        {qBlue(pixel), qBlue(under), qBlue(whole)}};
    for (const auto& c : channels)
        if (std::abs(c[0] - (c[1] + part * (c[2] - c[1]))) > 3)
            return false;
    return true;
}

// Each test on a server of its own.
class TimelineScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>();
        if (!ScreenSession::usable(*server))
            return; // the failure says why
    }
    std::unique_ptr<XServer> server;
};

TEST_F(TimelineScreen, AFloatingTimelineShowsItsBarsAndTakesADragAndAnUndoFromTheXServer)
{
    const QString display = server->display;
    {
        // A group control on layer 2 over frames 80..119 (pane x 190..229) whose range covers
        // layers 3 and 4.
        ScreenRun program(display, twoFigures() + object(2, 2, 80, 119, {"グループ制御\n対象レイヤー数=2"}));
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QImage screen = screenshot(display, program.run.root / "screen.png");
        ASSERT_FALSE(screen.isNull());
        // The window's frame where it was stored, and the main window its owner, which the
        // window manager keeps it above.
        const QString timeline = findWindow(display, "レイヤー編集"), main = findWindow(display, "^p\\.tvp2");
        ASSERT_FALSE(main.isEmpty());
        const QRect frame = windowPlace(display, timeline).frame;
        EXPECT_LE((frame.topLeft() - QPoint(100, 700)).manhattanLength(), 2) << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(frame.width() - 600) + std::abs(frame.height() - 280), 2) << frame.width() << "x" << frame.height();
        EXPECT_TRUE(xClient(display, "xprop", {"-id", timeline, "WM_TRANSIENT_FOR"})
                        .contains(QString::number(main.toULongLong(), 16)))
            << xClient(display, "xprop", {"-id", timeline, "WM_TRANSIENT_FOR"}).toStdString();
        // Pane pixels (110..139, 38..61) are A's bar; column 110 the cursor.
        const int left = program.pane.x(), top = program.pane.y();
        EXPECT_TRUE(near(screen.pixel(left + 110, top + 50), 0xff, 0x40, 0x40, 12)) << "cursor column";
        EXPECT_TRUE(near(screen.pixel(left + 112, top + 39), 0x3b, 0x6f, 0xa8, 12)) << "the bar's gradient starts";
        EXPECT_TRUE(near(screen.pixel(left + 139, top + 39), 0x2a, 0x4f, 0x7a, 12)) << "and ends";
        EXPECT_FALSE(near(screen.pixel(left + 141, top + 39), 0x2a, 0x4f, 0x7a, 12));

        // The range's frame: lines two pixels wide along its sides, one pixel in from them
        // (centred on x 191.5 and 228.5), and along the bottom of its last layer (layer 4,
        // rows 152..181, centred on row 181.5). Half of each line's width lies on the pixels
        // beside the one it covers whole.
        auto at = [&](int x, int y) { return screen.pixel(left + x, top + y); };
        const int row = 137; // layer 3
        const QRgb fill = at(210, row), background = at(186, row);
        EXPECT_NE(fill, background) << "the range is filled";
        EXPECT_EQ(at(189, row), background) << "nothing left of the range";
        EXPECT_TRUE(coveredBy(at(190, row), fill, at(191, row), 0.5)) << "the left line's outer half";
        EXPECT_TRUE(coveredBy(at(192, row), fill, at(191, row), 0.5)) << "the left line's inner half";
        EXPECT_EQ(at(193, row), fill);
        EXPECT_NE(at(191, row), fill);
        EXPECT_TRUE(coveredBy(at(228, row), fill, at(229, row), 0.5)) << "the right line's inner half";
        EXPECT_EQ(at(227, row), fill);
        EXPECT_NE(at(229, row), fill);
        EXPECT_TRUE(coveredBy(at(210, 180), fill, at(210, 181), 0.5)) << "the bottom line's upper half";
        EXPECT_EQ(at(210, 179), fill);
        EXPECT_NE(at(210, 181), fill);
        EXPECT_EQ(at(210, 152 + 15), fill) << "layer 4 is in the range too";

        // B hovered (layer 1, rows 62..91; pane x 150..179): a frame two pixels wide around the
        // bar, drawn on the rectangle (150.5, 68.5)-(179.5, 91.5), covers column 150 and row
        // 68 whole and half of column 149 and 151 and of rows 67 and 69; a quarter of the
        // outer corner pixel (149, 67).
        program.input({"mousemove", program.x(160), program.y(88)});
        program.input({"mousemove", program.x(170), program.y(88)});
        QImage hovered;
        EXPECT_TRUE(waitUntil([&] {
            hovered = screenshot(display, program.run.root / "hovered.png");
            return !hovered.isNull() && hovered.pixel(left + 150, top + 75) != screen.pixel(left + 150, top + 75);
        })) << "no frame around the hovered bar";
        ASSERT_FALSE(hovered.isNull());
        auto now = [&](int x, int y) { return hovered.pixel(left + x, top + y); };
        // Across the left side at row 75, under the bar's own colours.
        EXPECT_EQ(now(148, 75), at(148, 75)) << "nothing left of the frame";
        EXPECT_TRUE(coveredBy(now(151, 75), at(151, 75), now(150, 75), 0.5)) << "inner half of the left side";
        EXPECT_EQ(now(152, 75), at(152, 75));
        // Down the top side at column 165: the bar's colour changes along x only.
        EXPECT_EQ(now(165, 66), at(165, 66)) << "nothing above the frame";
        EXPECT_TRUE(coveredBy(now(165, 69), at(165, 69), now(165, 68), 0.5)) << "lower half of the top side";
        EXPECT_EQ(now(165, 70), at(165, 70));
        // Outside the bar, over the layer's background: half of a side, and a quarter at the corner.
        EXPECT_EQ(now(149, 75), now(165, 67)) << "outer halves of the left and top sides";
        const QRgb bare = at(149, 75);
        EXPECT_NE(now(149, 75), bare);
        const QRgb twiceOuter = qRgb(std::clamp(2 * qRed(now(149, 75)) - qRed(bare), 0, 255),
            std::clamp(2 * qGreen(now(149, 75)) - qGreen(bare), 0, 255), std::clamp(2 * qBlue(now(149, 75)) - qBlue(bare), 0, 255));
        EXPECT_TRUE(coveredBy(now(149, 67), at(149, 67), twiceOuter, 0.25)) << "the corner";
    }
    // A's body from pane x 120 to 135: the end snaps to B, as offscreen.
    auto drag = [](ScreenRun& program) {
        program.input({"mousemove", program.x(120), program.y(50)});
        program.input({"mousedown", "1"});
        for (int dx = 123; dx <= 135; dx += 4)
            program.input({"mousemove", program.x(std::min(dx, 135)), program.y(50)});
        program.input({"mousemove", program.x(135), program.y(50)});
        program.input({"mouseup", "1"});
    };
    {
        ScreenRun program(display, twoFigures());
        ASSERT_TRUE(program.started);
        drag(program);
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=10,39"), std::string::npos) << resumed;
    }
    {
        ScreenRun program(display, twoFigures());
        ASSERT_TRUE(program.started);
        drag(program);
        program.input({"key", "ctrl+z"});
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find("frame=0,29"), std::string::npos) << resumed;
        EXPECT_NE(program.run.allLogText(program.run.dataFolder() / "Log").find("Undo: 1"), std::string::npos);
    }
}

// A four-second movie over frames 0..119 (pane x 110..229) that shows its play range: its end
// edge dragged back 60 frames with the mouse shortens the range to the two seconds the object
// now shows, and one Ctrl+Z gives back both the object's length and the range. With the
// "FixedMovieTimeRange" setting the range stays as it was.
TEST_F(TimelineScreen, DraggingAMoviesEndEdgeFitsItsPlayRangeAndOneUndoTakesBothBack)
{
    const QString display = server->display;
    ProgramRun maker;
    const fs::path movie = maker.root / "four.avi";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=32x16:rate=30", "-t",
                               "4", "-c:v", "rawvideo", "-pix_fmt", "bgr24", QString::fromStdString(movie.string())});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && fs::exists(movie)) << "ffmpeg";
    const std::string project = TestSupport::sceneHeader(640, 360)
        + object(0, 0, 0, 119, {"動画ファイル\n再生位置=0.000,4.000,再生範囲,0\nファイル=" + movie.string(), "標準描画"});
    auto dragEnd = [](ScreenRun& program) {
        program.input({"mousemove", program.x(170), program.y(kRuler + 15)});
        program.input({"click", "1"});
        program.input({"mousemove", program.x(229), program.y(kRuler + 15)});
        program.input({"mousedown", "1"});
        for (int x = 219; x >= 169; x -= 10)
            program.input({"mousemove", program.x(x), program.y(kRuler + 15)});
        program.input({"mouseup", "1"});
    };
    {
        ScreenRun program(display, project);
        ASSERT_TRUE(program.started) << program.run.standardError();
        dragEnd(program);
        std::string saved = saveWithCtrlS(display, program.run, program.projectPath());
        EXPECT_EQ(ScreenSession::value(saved, "0", "frame"), "0,59") << saved;
        EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生位置"), "0.000,2.000,再生範囲,0") << saved;
        program.input({"key", "ctrl+z"});
        saved = saveWithCtrlS(display, program.run, program.projectPath());
        EXPECT_EQ(ScreenSession::value(saved, "0", "frame"), "0,119") << "one undo gives the length back";
        EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生位置"), "0.000,4.000,再生範囲,0") << saved;
        EXPECT_TRUE(program.run.terminate());
    }
    {
        ScreenRun program(display, project, "FixedMovieTimeRange=1\r\n");
        ASSERT_TRUE(program.started);
        dragEnd(program);
        const std::string saved = saveWithCtrlS(display, program.run, program.projectPath());
        EXPECT_EQ(ScreenSession::value(saved, "0", "frame"), "0,59") << saved;
        EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生位置"), "0.000,4.000,再生範囲,0") << saved;
        EXPECT_TRUE(program.run.terminate());
    }
}

// An object's tooltip opens just under the pointer, over the next layer: the click there
// goes through it to the object under the pointer.
TEST_F(TimelineScreen, AClickUnderAnObjectsTooltipSelectsTheObjectUnderThePointer)
{
    // A on layer 0 and B on layer 1, both over frames 0..59 (pane x 110..169).
    ScreenRun program(server->display, TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 59, {"図形\n図形の種類=四角形", "標準描画"})
            + object(1, 1, 0, 59, {"図形\n図形の種類=円", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const int px = kHeaders + 40, onA = kRuler + kLayer - 6, onB = onA + 26;
    const QImage before = screenshot(server->display, program.run.root / "before.png");
    program.input({"mousemove", program.x(px - 10), program.y(onA)});
    program.input({"mousemove", program.x(px), program.y(onA)});
    // The tip, once the pointer has rested, covers B's bar where the click goes.
    ASSERT_FALSE(before.isNull());
    const QPoint at(program.pane.x() + px + 4, program.pane.y() + onB);
    EXPECT_TRUE(waitUntil([&] {
        const QImage tipped = screenshot(server->display, program.run.root / "tip.png");
        return !tipped.isNull() && before.pixel(at) != tipped.pixel(at);
    })) << "no tooltip under the click point";
    program.input({"mousemove", program.x(px), program.y(onB)});
    program.input({"click", "1"});
    const std::string resumed = program.finish();
    EXPECT_NE(objectOnLayer(resumed, 1).find("focus=1"), std::string::npos) << resumed;
    EXPECT_EQ(objectOnLayer(resumed, 0).find("focus=1"), std::string::npos) << resumed;
}

// Ctrl+V with the pointer over the object area pastes at the layer and frame under it.
TEST_F(TimelineScreen, CtrlVPastesUnderThePointer)
{
    ScreenRun program(server->display, twoFigures());
    ASSERT_TRUE(program.started) << program.run.standardError();
    program.input({"mousemove", program.x(kHeaders + 15), program.y(kRuler + 15)});
    program.input({"click", "1"});
    program.input({"key", "ctrl+c"});
    // Layer 3, frame 200.
    program.input({"mousemove", program.x(kHeaders + 200), program.y(kRuler + 3 * kLayer + 10)});
    program.input({"key", "ctrl+v"});
    const std::string resumed = program.finish();
    EXPECT_NE(objectOnLayer(resumed, 3).find("frame=200,229"), std::string::npos) << resumed;
}

// Files dragged from another program enter the pane over the ruler, as a drag from a file
// manager above the window does: the pane keeps taking the drag, the layer under the
// pointer accepts the file (the other program is told it may copy), and the drop places it
// there. A picture whose header reads but whose pixels are damaged is refused at the drop
// with the reader's reason in the log, and places nothing.
TEST_F(TimelineScreen, AFileDragEnteringOverTheRulerDropsTheFileOnALayer)
{
    ScreenRun program(server->display, twoFigures());
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path picture = program.run.root / "picture.png";
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    // The same picture cut inside its pixel data: the header still gives 16 x 16.
    const fs::path damaged = program.run.root / "damaged.png";
    const std::string whole = program.run.readFile(picture);
    const size_t pixels = whole.find("IDAT");
    ASSERT_NE(pixels, std::string::npos);
    program.run.writeFile(damaged, whole.substr(0, pixels + 12));

    // Straight down from the other window into a layer at pane x 300: what the other program
    // was told of the drop.
    auto dragIn = [&](const fs::path& file, int layer) -> std::string {
        QProcess source;
        const QRect from = TestSupport::startDragSource(source, server->display, 100, 450, file);
        EXPECT_FALSE(from.isNull()) << "no drag source";
        if (from.isNull())
            return {};
        program.input({"mousemove", QString::number(from.center().x()), QString::number(from.center().y())});
        program.input({"mousedown", "1"});
        const int x = program.pane.x() + 300;
        for (int y = from.center().y() + 10; y < program.pane.y() - 10; y += 40)
            program.input({"mousemove", QString::number(x), QString::number(y)});
        for (int py : {2, 8, 16, 24, kRuler + layer * kLayer + 5, kRuler + layer * kLayer + 15})
            program.input({"mousemove", QString::number(x), program.y(py)});
        program.input({"mouseup", "1"});
        EXPECT_TRUE(source.waitForFinished(20000));
        return source.readAllStandardOutput().trimmed().split('\n').last().toStdString();
    };
    dragIn(damaged, 3);
    EXPECT_TRUE(waitUntil([&] {
        const std::string log = program.run.allLogText(program.run.dataFolder() / "Log");
        return log.find("このファイルには対応していません\n" + damaged.string()) != std::string::npos;
    })) << "the damaged picture was not refused";
    const std::string log = program.run.allLogText(program.run.dataFolder() / "Log");
    EXPECT_NE(log.find("image file is corrupt: " + damaged.string()), std::string::npos) << log;
    EXPECT_EQ(dragIn(picture, 2), "copy");
    const std::string resumed = program.finish();
    EXPECT_EQ(objectOnLayer(resumed, 3), "") << resumed;
    // The picture on layer 2 from the frame under the drop (pane x 300, one pixel a frame).
    const std::string dropped = objectOnLayer(resumed, 2);
    EXPECT_NE(dropped.find("ファイル=" + picture.string()), std::string::npos) << resumed;
    EXPECT_NE(dropped.find("\nframe=190,"), std::string::npos) << dropped;
}

// A figure on layer 0 over the scene's ten seconds (frames 0..299, pane x 110..409).
// Fourteen seconds: every frame of it in the columns frameWith reads.
std::string tenSeconds()
{
    return TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 419, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"});
}

// style.conf [Color]: the tempo grid's bar and beat lines, the cursor and the
// play cursor.
constexpr QRgb kBarLine = 0x4a4a4a, kBeatLine = 0x606060, kCursor = 0xff4040, kPlayCursor = 0x40c0ff;

bool is(QRgb c, QRgb colour) { return near(c, qRed(colour), qGreen(colour), qBlue(colour), 8); }

// The tempo lines crossing an empty layer row between the cursor's column and the scene's
// end, as "frame:b" for a bar line and "frame:-" for a beat line. The lines are dashed: a
// column counts when any pixel of the row has a line's colour.
std::string gridOf(const QImage& screen, const QRect& pane, int layer)
{
    std::string lines;
    for (int frame = 1; frame < 295 && !screen.isNull(); ++frame)
        for (int y = kRuler + layer * kLayer + 2; y < kRuler + (layer + 1) * kLayer - 1; ++y) {
            const QRgb c = screen.pixel(pane.x() + kHeaders + frame, pane.y() + y);
            if (is(c, kBarLine) || is(c, kBeatLine)) {
                lines += std::to_string(frame) + (is(c, kBarLine) ? ":b " : ":- ");
                break;
            }
        }
    return lines;
}

// A dashed tempo line down its column of a layer row, as the window paints it: dashes two
// pixels long with two between, starting on a pixel centre, so each full row is followed
// by a half-covered one, an empty one and another half-covered one before the next full
// row. "" when it is so; else the rows found.
std::string dashesOf(const QImage& screen, const QRect& pane, int layer, int frame, QRgb line)
{
    const int x = pane.x() + kHeaders + frame, top = pane.y() + kRuler + layer * kLayer;
    // The row's own colour, three columns right of the line.
    const QRgb row = screen.pixel(x + 3, top + kLayer / 2);
    const auto half = [&](QRgb c) {
        return near(c, (qRed(line) + qRed(row)) / 2, (qGreen(line) + qGreen(row)) / 2, (qBlue(line) + qBlue(row)) / 2, 8);
    };
    int full = top + 2;
    while (full < top + 8 && !is(screen.pixel(x, full), line))
        ++full;
    if (is(screen.pixel(x, full), line) && half(screen.pixel(x, full + 1)) && is(screen.pixel(x, full + 2), row)
        && half(screen.pixel(x, full + 3)) && is(screen.pixel(x, full + 4), line))
        return {};
    std::string found;
    for (int y = top + 1; y < top + 12; ++y)
        found += QString::number(screen.pixel(x, y) & 0xffffff, 16).toStdString() + " ";
    return found;
}

// The grid of a tempo at 30 frames a second: a line every period frames, every bar-th one
// a bar line.
std::string expectedGrid(int period, int bar)
{
    std::string lines;
    for (int i = 1; i * period < 295; ++i)
        lines += std::to_string(i * period) + (i % bar == 0 ? ":b " : ":- ");
    return lines;
}

// The frame whose column in a layer row has the colour (-1 when none has).
int frameWith(const QImage& screen, const QRect& pane, int layer, QRgb colour)
{
    const int y = pane.y() + kRuler + layer * kLayer + kLayer / 2;
    for (int frame = 0; frame < 420 && !screen.isNull(); ++frame)
        if (is(screen.pixel(pane.x() + kHeaders + frame, y), colour))
            return frame;
    return -1;
}

// The timeline's menu, opened with a right click and walked with the keyboard as a user
// does: "オプション" (second from the bottom), its first entry "グリッド(BPM)の設定", opens the
// tempo dialog; 150 beats a minute in threes, typed there and confirmed with OK, redraw the
// grid every 12 frames with a bar line every third, and the saved project keeps them.
TEST_F(TimelineScreen, TheTempoDialogOpensFromTheMenuAndItsValuesRedrawTheGrid)
{
    ScreenRun program(server->display, tenSeconds(), "TempoGrid=1\r\n", /* desktop */ true);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect& pane = program.pane;
    // 120 beats a minute in fours: a beat every 15 frames.
    std::string grid;
    EXPECT_TRUE(waitUntil([&] { return (grid = gridOf(screenshot(server->display, program.run.root / "s.png"), pane, 2)) == expectedGrid(15, 4); }))
        << grid;
    const QImage shown = screenshot(server->display, program.run.root / "s.png");
    EXPECT_EQ(dashesOf(shown, pane, 2, 15, kBeatLine), "") << "the dashes of a beat line";

    // The menu at an empty place of layer 1; its body is white beside the pointer and the
    // entry the keyboard is on has the highlight colour.
    const QPoint at(pane.x() + kHeaders + 200, pane.y() + kRuler + kLayer + 15);
    program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
    program.input({"click", "3"});
    auto highlighted = [&](const QImage& s, int x, int y) { return near(s.pixel(x, y), 48, 140, 198, 24); };
    // The highlighted row of the menu's column, from the top.
    auto highlightTop = [&](const QImage& s) {
        for (int y = at.y(); !s.isNull() && y < std::min(s.height(), at.y() + 400); ++y)
            if (highlighted(s, at.x() + 40, y))
                return y;
        return -1;
    };
    // A highlighted entry right of the menu: the submenu's (the screen's bottom may push it up).
    auto submenuHighlight = [&](const QImage& s) {
        for (int y = 0; !s.isNull() && y < s.height(); y += 2)
            if (highlighted(s, at.x() + 260, y))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] {
        const QImage s = screenshot(server->display, program.run.root / "s.png");
        return !s.isNull() && near(s.pixel(at.x() + 40, at.y() + 12), 255, 255, 255, 12);
    })) << "no menu";
    int last = -1, options = -1;
    program.input({"key", "Up"});
    ASSERT_TRUE(waitUntil([&] { return (last = highlightTop(screenshot(server->display, program.run.root / "s.png"))) > 0; }))
        << "the menu did not take the keyboard";
    program.input({"key", "Up"});
    ASSERT_TRUE(waitUntil([&] {
        options = highlightTop(screenshot(server->display, program.run.root / "s.png"));
        return options > 0 && options < last;
    }));
    // The submenu opens beside it with its first entry highlighted.
    ASSERT_FALSE(submenuHighlight(screenshot(server->display, program.run.root / "s.png")));
    program.input({"key", "Right"});
    ASSERT_TRUE(waitUntil([&] { return submenuHighlight(screenshot(server->display, program.run.root / "s.png")); }))
        << "no submenu";
    program.input({"key", "Return"});
    const QString title = "^グリッド.BPM.の設定$";
    QString id;
    ASSERT_TRUE(waitUntil([&] { return !(id = findWindow(server->display, title)).isEmpty(); })) << "no tempo dialog";
    // Once the window manager has placed it and given it the keyboard.
    ASSERT_TRUE(waitUntil([&] { return xClient(server->display, "xdotool", {"getactivewindow"}).trimmed() == id; }))
        << "the dialog is not the active window";
    const QRect dialog = mainWindowShown(server->display, program.run, title);
    ASSERT_FALSE(dialog.isNull());

    // "テンポ" has the keyboard; "拍子" is next.
    program.input({"key", "ctrl+a"});
    program.input({"type", "150"});
    program.input({"key", "Tab"});
    program.input({"key", "ctrl+a"});
    program.input({"type", "3"});
    // OK at the bottom right (Enter does not submit a dialog with an OK button by default).
    program.input({"mousemove", QString::number(dialog.right() - 58), QString::number(dialog.bottom() - 24)});
    program.input({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return findWindow(server->display, title).isEmpty(); })) << "the dialog stayed open";

    // A beat every 60 × 30 / 150 = 12 frames, a bar every third.
    program.input({"windowraise", findWindow(server->display, "^レイヤー編集$")});
    EXPECT_TRUE(waitUntil([&] { return (grid = gridOf(screenshot(server->display, program.run.root / "s.png"), pane, 2)) == expectedGrid(12, 3); }))
        << grid;
    const std::string saved = saveWithCtrlS(server->display, program.run, program.projectPath());
    EXPECT_NE(saved.find("display.tempo.bpm=150.000000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("display.tempo.beat=3"), std::string::npos) << saved;
    EXPECT_TRUE(program.run.terminate());
}

// Space plays: the play cursor runs over the timeline while the cursor stays; Space again
// stops, the play cursor goes and the cursor takes the frame where playback stopped.
TEST_F(TimelineScreen, SpacePlaysWithThePlayCursorRunningOverTheTimeline)
{
    ScreenRun program(server->display, tenSeconds());
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect& pane = program.pane;
    auto shot = [&] { return screenshot(server->display, program.run.root / "s.png"); };
    // A press on the ruler at frame 0 gives the timeline the keyboard; the pointer then
    // rests below the rows that are read.
    program.input({"mousemove", program.x(kHeaders), program.y(10)});
    program.input({"click", "1"});
    program.input({"mousemove", program.x(kHeaders + 300), program.y(kRuler + 6 * kLayer + 10)});
    ASSERT_EQ(frameWith(shot(), pane, 2, kCursor), 0);

    program.input({"key", "space"});
    int first = -1, later = -1;
    ASSERT_TRUE(waitUntil([&] { return (first = frameWith(shot(), pane, 2, kPlayCursor)) > 0; })) << "no play cursor";
    // Half a second of playback further on, at 30 frames a second; the cursor read from the
    // same picture, taken while the play cursor ran.
    int cursor = -1;
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = shot();
        cursor = frameWith(s, pane, 2, kCursor);
        return (later = frameWith(s, pane, 2, kPlayCursor)) >= first + 15;
    })) << first << " then " << later;
    EXPECT_EQ(cursor, 0) << "the cursor stays while playing";

    program.input({"key", "space"});
    int stopped = -1;
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = shot();
        return frameWith(s, pane, 2, kPlayCursor) < 0 && (stopped = frameWith(s, pane, 2, kCursor)) >= later;
    })) << "the cursor at " << stopped << " after playing past " << later;
    program.finish();
}

} // namespace
