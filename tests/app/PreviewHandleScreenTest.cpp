// The preview's picture area and its handles as a user meets them on an X server (Xvfb, managed
// by openbox), the preview floating at a stored place: the XY grid drawn where the scene's grid
// settings put its lines, the scroll bars of a zoomed picture keeping the middle of what they
// show when the zoom changes, the handles drawn where their points project and hovered or
// pressed only inside their hit areas, and the mouse dragging them: the camera with the right
// button, a key point with Ctrl as its whole object, three selected objects at once in one undo
// step. The pixels are read back from screenshots; what the drags changed from the project the
// program saves. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/TrustedScript.h"

namespace {

using TestSupport::ScreenSession;

// style.conf [Layout]: the transport bar's height and the scroll bars' thickness.
constexpr int kTransport = 36, kBar = 16;

// The preview floating at (1300, 100), 600 x 500, without the level meter, fitted.
const std::string kPreview = "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=500\r\n"
                             "DisplayZoom=0\r\n[Player]\r\nVisibleLevelMeter=0\r\n";

int brightness(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)});
}

// The middles of the runs of lit pixels along a line of the screen: from (x, y) n steps of
// (dx, dy), each run's middle weighted by brightness, as an offset along the line.
std::vector<double> litRuns(const QImage& screen, int x, int y, int dx, int dy, int n, int threshold = 20)
{
    std::vector<double> middles;
    double weight = 0, sum = 0;
    for (int i = 0; i <= n; ++i) {
        const int b = i < n ? brightness(screen.pixel(x + i * dx, y + i * dy)) : 0;
        if (b > threshold) {
            weight += b;
            sum += b * (i + 0.5);
        } else if (weight > 0) {
            middles.push_back(sum / weight);
            weight = sum = 0;
        }
    }
    return middles;
}

std::string join(const std::vector<double>& values)
{
    std::string text;
    for (double v : values)
        text += std::to_string(v).substr(0, std::to_string(v).find('.') + 2) + " ";
    return text;
}

// Each expected place has a run within a pixel of it and there are no other runs.
bool sameRuns(const std::vector<double>& runs, const std::vector<double>& expected)
{
    bool same = runs.size() == expected.size();
    for (size_t i = 0; same && i < runs.size(); ++i)
        same = std::abs(runs[i] - expected[i]) <= 1.0;
    return same;
}

void expectRuns(const std::vector<double>& runs, const std::vector<double>& expected, const std::string& what)
{
    EXPECT_TRUE(sameRuns(runs, expected)) << what << ": lit at " << join(runs) << "; expected " << join(expected);
}

class PreviewHandleScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }
    // Opens the preview's menu at a point of the screen and walks it with keys.
    static void previewMenu(ScreenSession& program, QPoint at, const QStringList& keys)
    {
        program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        program.input({"click", "3"});
        ASSERT_TRUE(program.waitForMenuAt(at.x(), at.y())) << "no preview menu";
        for (const QString& key : keys)
            program.input({"key", key});
    }
    // The screen once the picture area shows what the test waits for.
    static QImage waitForScreen(ScreenSession& program, const std::function<bool(const QImage&)>& shows)
    {
        QImage screen;
        TestSupport::waitUntil([&] {
            screen = program.shot();
            return !screen.isNull() && shows(screen);
        }, TestSupport::kScreenWaitMs);
        return screen;
    }

    TestSupport::XServer server;
};

// Where a scroll bar centred on a ratio starts: round((total + 1) x ratio - span / 2), kept
// inside the total.
int centred(int total, int span, double ratio)
{
    return std::clamp(int(std::lround((total + 1) * ratio - span * 0.5)), 0, total - span);
}

// The places on the screen of the lines at these frame pixels when the frame is drawn from
// `origin` at `scale` screen pixels a frame pixel: those well inside [0, limit).
std::vector<double> placed(const std::vector<double>& frame, double origin, double scale, int limit)
{
    std::vector<double> out;
    for (double f : frame) {
        const double at = origin + f * scale;
        if (at >= 2 && at <= limit - 2)
            out.push_back(at);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A place along the screen in [from, to) at least 4 pixels from each line.
int clearOf(const std::vector<double>& lines, int from, int to)
{
    for (int at = from; at < to; ++at)
        if (std::all_of(lines.begin(), lines.end(), [&](double l) { return std::abs(l - at) > 4; }))
            return at;
    return from;
}

// A black 640 x 360 frame (nothing on it) with the XY grid on: every 100 pixels across, every
// 6 down (too fine: no regular rows), extra columns 50 from the left, 40 from the right and one
// beyond the frame, extra rows 30 from the top, 60 from the bottom and one beyond. In frame
// pixels: columns at 320 + 100k (k = -3 .. 3), 50 and 600; rows at 30 and 300 only.
TEST_F(PreviewHandleScreen, TheGridAndTheScrollBarsFollowTheScenesSettings)
{
    const std::string project = TestSupport::sceneHeader(640, 360)
        + "display.grid.width=100\ndisplay.grid.height=6\ndisplay.grid.x=50,-40,700\ndisplay.grid.y=30,-60,-400\n";
    ScreenSession program(server.display, kPreview + "[Render.video]\r\nGridXY=1\r\n", project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    QPoint area = client.topLeft();
    const std::vector<double> frameColumns = {20, 50, 120, 220, 320, 420, 520, 600, 620}, frameRows = {30, 300};
    const auto columnsAt = [&](int row, int width, const QImage& s) {
        return litRuns(s, area.x(), area.y() + row, 1, 0, width);
    };
    const auto rowsAt = [&](int column, int height, const QImage& s) {
        return litRuns(s, area.x() + column, area.y(), 0, 1, height);
    };
    // Both directions on the screen at once, each scanned across the picture where no line of
    // the other runs.
    const auto expectGrid = [&](const QImage& s, const std::vector<double>& columns, const std::vector<double>& rows,
                                int width, int height, const std::string& what, int from = 2) {
        expectRuns(columnsAt(clearOf(rows, from, height), width, s), columns, "the grid's columns " + what);
        expectRuns(rowsAt(clearOf(columns, 2, width), height, s), rows, "the grid's rows " + what);
    };

    // Fitted: the frame fills the area's width (or height) and is centred the other way.
    const int cw = client.width(), ch = client.height() - kTransport;
    const bool wide = int64_t(cw) * 360 < int64_t(ch) * 640;
    const double scale = wide ? cw / 640.0 : ch / 360.0;
    const double left = wide ? 0 : (cw - 640 * scale) / 2, top = wide ? (ch - 360 * scale) / 2 : 0;
    const std::vector<double> fitColumns = placed(frameColumns, left, scale, cw);
    const std::vector<double> fitRows = placed(frameRows, top, scale, ch);
    QImage screen = waitForScreen(program, [&](const QImage& s) {
        return columnsAt(clearOf(fitRows, int(top) + 2, ch), cw, s).size() >= fitColumns.size();
    });
    ASSERT_FALSE(screen.isNull());
    expectGrid(screen, fitColumns, fitRows, cw, ch, "fitted", int(top) + 2);
    // A grid line is one pixel of "GridLine" (white at a quarter) over the black frame.
    int brightest = 0;
    const QPoint middleLine(area.x() + int(left + 320 * scale), area.y() + ch / 2);
    for (int x = -3; x <= 3; ++x)
        brightest = std::max(brightest, brightness(screen.pixel(middleLine + QPoint(x, 0))));
    EXPECT_GE(brightest, 0x18);
    EXPECT_LE(brightest, 0x48);

    // At 200 % (the zoom menu's eighth entry) the 1280 x 720 picture overflows the area left
    // beside the bars, which come centred on it.
    const int width = cw - kBar, height = ch - kBar;
    const QPoint middle = area + QPoint(cw / 2, ch / 2);
    ASSERT_NO_FATAL_FAILURE(previewMenu(program, middle, {"Up", "Up", "Up", "Right"}));
    for (int i = 0; i < 7; ++i)
        program.input({"key", "Down"});
    program.input({"key", "Return"});
    int x = centred(1280, width, 0.5), y = centred(720, height, 0.5);
    std::vector<double> columns = placed(frameColumns, -x, 2, width), rows = placed(frameRows, -y, 2, height);
    screen = waitForScreen(program, [&](const QImage& s) { return sameRuns(columnsAt(clearOf(rows, 2, height), width, s), columns); });
    expectGrid(screen, columns, rows, width, height, "at 200 %, centred");

    // A click on each track beyond its thumb pages on, as far as the end.
    program.input({"mousemove", QString::number(area.x() + width - 24), QString::number(area.y() + height + kBar / 2)});
    program.input({"click", "1"});
    program.input({"mousemove", QString::number(area.x() + width + kBar / 2), QString::number(area.y() + height - 24)});
    program.input({"click", "1"});
    x = std::min(x + width, 1280 - width);
    y = std::min(y + height, 720 - height);
    columns = placed(frameColumns, -x, 2, width);
    rows = placed(frameRows, -y, 2, height);
    screen = waitForScreen(program, [&](const QImage& s) { return sameRuns(rowsAt(clearOf(columns, 2, width), height, s), rows); });
    expectGrid(screen, columns, rows, width, height, "at 200 %, paged on");

    // At 300 % the bars keep the middle of what they showed.
    ASSERT_NO_FATAL_FAILURE(previewMenu(program, middle, {"Up", "Up", "Up", "Right", "Up", "Up", "Up"}));
    program.input({"key", "Return"});
    x = centred(1920, width, (2.0 * x + width) / 2 / 1280);
    y = centred(1080, height, (2.0 * y + height) / 2 / 720);
    columns = placed(frameColumns, -x, 3, width);
    rows = placed(frameRows, -y, 3, height);
    screen = waitForScreen(program, [&](const QImage& s) { return sameRuns(columnsAt(clearOf(rows, 2, height), width, s), columns); });
    expectGrid(screen, columns, rows, width, height, "at 300 %");

    // The window made smaller: the bars keep the middles of what they showed and show less.
    const QString window = TestSupport::findWindow(program.display, "プレビュー編集");
    ASSERT_FALSE(window.isEmpty());
    program.input({"windowsize", window, "520", "430"});
    const QRect smaller = program.settledArea("プレビュー編集");
    ASSERT_FALSE(smaller.isNull());
    ASSERT_LT(smaller.width(), client.width()) << "the window did not become smaller";
    area = smaller.topLeft();
    const int width2 = smaller.width() - kBar, height2 = smaller.height() - kTransport - kBar;
    x = centred(1920, width2, (2.0 * x + width) / 2 / 1920);
    y = centred(1080, height2, (2.0 * y + height) / 2 / 1080);
    columns = placed(frameColumns, -x, 3, width2);
    rows = placed(frameRows, -y, 3, height2);
    screen = waitForScreen(program, [&](const QImage& s) {
        return sameRuns(columnsAt(clearOf(rows, 2, height2), width2, s), columns);
    });
    expectGrid(screen, columns, rows, width2, height2, "at 300 % in the smaller window");
    // The zoom is the window's setting: written back when the program ends.
    program.finish();
    const std::string settings = program.run.readFile(program.run.dataFolder() / "tarvok2.ini");
    const size_t block = settings.find("[Window.preview]");
    ASSERT_NE(block, std::string::npos);
    EXPECT_NE(settings.find("DisplayZoom=300", block), std::string::npos) << settings.substr(block, 200);
}

// A 640 x 360 frame fitted into the picture area of a preview's client area: where it is
// drawn, and how many screen pixels a frame pixel takes.
struct Fitted {
    explicit Fitted(const QRect& client) : area(client.topLeft())
    {
        const int cw = client.width(), ch = client.height() - kTransport;
        const bool wide = int64_t(cw) * 360 < int64_t(ch) * 640;
        scale = wide ? cw / 640.0 : ch / 360.0;
        left = wide ? 0 : (cw - 640 * scale) / 2;
        top = wide ? (ch - 360 * scale) / 2 : 0;
    }
    // A frame point (X right, Y down from the middle) on the screen.
    QPointF operator()(double x, double y) const
    {
        return QPointF(area.x() + left + (320 + x) * scale, area.y() + top + (180 + y) * scale);
    }
    QPoint area;
    double left, top, scale;
};

QPoint pixel(QPointF p)
{
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

// Some pixel of a box of (2r + 1) pixels around a point passes the test.
bool anyNear(const QImage& screen, QPointF at, int r, const std::function<bool(QRgb)>& test)
{
    const QPoint c = pixel(at);
    for (int y = c.y() - r; y <= c.y() + r; ++y)
        for (int x = c.x() - r; x <= c.x() + r; ++x)
            if (test(screen.pixel(x, y)))
                return true;
    return false;
}

// The mouse over the preview, and what the screen shows around a point: now, or within the
// screen tests' wait.
struct PreviewPointer {
    ScreenSession& program;
    void moveTo(QPointF p) const
    {
        program.input({"mousemove", QString::number(pixel(p).x()), QString::number(pixel(p).y())});
    }
    bool shows(QPointF at, int r, const std::function<bool(QRgb)>& test) const
    {
        const QImage s = program.shot();
        return !s.isNull() && anyNear(s, at, r, test);
    }
    bool comes(QPointF at, int r, const std::function<bool(QRgb)>& test) const
    {
        return TestSupport::waitUntil([&] { return shows(at, r, test); }, TestSupport::kScreenWaitMs);
    }
    // Nothing around the point passes the test on a screenshot taken now (a screenshot that
    // could not be taken shows nothing either way).
    bool lacks(QPointF at, int r, const std::function<bool(QRgb)>& test) const
    {
        const QImage s = program.shot();
        return !s.isNull() && !anyNear(s, at, r, test);
    }
};

bool hoverColour(QRgb c) { return TestSupport::near(c, 0x40, 0xc0, 0xff, 40); }
bool selectColour(QRgb c) { return TestSupport::near(c, 0xff, 0xd0, 0x40, 40); }
bool white(QRgb c) { return TestSupport::near(c, 0xff, 0xff, 0xff, 70); }
bool lit(QRgb c) { return brightness(c) > 120; }

double number(const std::string& project, const std::string& section, const std::string& key)
{
    const std::string v = ScreenSession::value(project, section, key);
    return v.empty() ? 1e9 : std::stod(v);
}

// Handles of a focused square and its clipping filter, a clipped object's button, other
// squares whose hidden handles a click still finds, and an object moving through a key
// point in the middle. Frame points: A (100 wide) at (-160, -40), B, C and D (60 wide) at
// (160, 60), (60, 100) and (-40, 120), K (40 wide) from (-200, -120) through (0, -120) at
// frame 30 to (200, -120); E (40 wide) at (-250, -150) is clipped by D. No dragged object
// comes near another's corner, where it would snap.
TEST_F(PreviewHandleScreen, HandlesAreDrawnAndHitWhereTheyProjectAndDraggedAsTheMouseSays)
{
    using TestSupport::object;
    const std::string project = TestSupport::sceneHeader(640, 360)
        + object(0, 0, 0, 59, {"図形\n図形の種類=四角形\nサイズ=100\n色=ff0000", "標準描画\nX=-160\nY=-40", "クリッピング"})
        + object(1, 1, 0, 59, {"図形\n図形の種類=四角形\nサイズ=60\n色=00ff00", "標準描画\nX=160\nY=60"})
        + object(2, 2, 0, 59, {"図形\n図形の種類=四角形\nサイズ=60\n色=0000ff", "標準描画\nX=60\nY=100"})
        + object(3, 3, 0, 59, {"図形\n図形の種類=四角形\nサイズ=60\n色=ffff00", "標準描画\nX=-40\nY=120"})
        + "[4]\nlayer=4\nframe=0,59\nclipping=1\n[4.0]\neffect.name=図形\nサイズ=40\n[4.1]\neffect.name=標準描画\nX=-250\nY=-150\n"
        + "[5]\nlayer=5\nframe=0,30,59\n[5.0]\neffect.name=図形\nサイズ=40\n"
          "[5.1]\neffect.name=標準描画\nX=-200,0,200,直線移動,0\nY=-120\n";
    ScreenSession program(server.display, kPreview, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const QPoint area = client.topLeft();
    const Fitted onScreen(client);
    // A place in the transport bar, away from every handle.
    const QPointF away(area.x() + 10, client.bottom() - 10);
    const PreviewPointer pointer{program};
    ASSERT_FALSE(waitForScreen(program, [&](const QImage& s) {
        return TestSupport::near(s.pixel(pixel(onScreen(-160, -40))), 255, 0, 0, 16);
    }).isNull());
    ASSERT_TRUE(pointer.shows(onScreen(-160, -40), 0, [](QRgb c) { return TestSupport::near(c, 255, 0, 0, 16); }))
        << "no picture in the preview";

    // The clipped object's button: 32 x 32 at the picture's top-right corner; the pointer on
    // its first column frames it, one column left of it does not. The frame is looked at
    // above the pointer, which the screenshots show.
    const QPointF button(std::ceil(onScreen(320, 0).x() - 32), std::max(onScreen(0, -180).y(), double(area.y())) + 20);
    const QPointF buttonEdge = button - QPointF(0, 14);
    pointer.moveTo(button - QPointF(1, 0));
    EXPECT_FALSE(pointer.shows(buttonEdge, 1, hoverColour)) << "the button is hovered from outside";
    pointer.moveTo(button);
    EXPECT_TRUE(pointer.comes(buttonEdge, 1, hoverColour)) << "the button is not hovered from inside";

    // A double click on A's hidden handle focuses (and selects) A: its rectangle, in
    // "AnchorSelect", its size box and its clipping handles are drawn where its frame points
    // project.
    pointer.moveTo(onScreen(-160, -40));
    program.input({"click", "--repeat", "2", "1"});
    pointer.moveTo(away);
    const QPointF rightEdge = onScreen(-110, -10), corner = onScreen(-210, -90), leftClip = onScreen(-210, -40);
    EXPECT_TRUE(pointer.comes(rightEdge, 1, selectColour))
        << "A's rectangle is not drawn on its right edge";
    const QImage focused = program.shot();
    EXPECT_TRUE(anyNear(focused, corner - QPointF(6, 0), 1, white)) << "no size box at A's top-left corner";
    EXPECT_TRUE(anyNear(focused, leftClip - QPointF(10, 0), 1, white)) << "no clipping handle on A's left edge";

    // Each hit area against the point just outside it: B's hidden rectangle (kind 9) from two
    // pixels inside its left edge and two outside; A's size box corner (kind 5) within 6
    // pixels on both axes and 7 away; A's clipping handle (kind 7) 9 and 11 pixels left of its
    // middle. A hovered handle is drawn in "AnchorHover" (looked at where the pointer does not
    // cover it).
    struct Hit {
        const char* what;
        QPointF inside, outside, painted;
    };
    const QPointF bEdge = onScreen(130, 80);
    const Hit hits[] = {
        {"B's rectangle", bEdge + QPointF(2, 0), bEdge - QPointF(2, 0), bEdge},
        {"A's top-left size corner", corner - QPointF(5, 5), corner - QPointF(7, 7), corner},
        {"A's left clipping handle", leftClip - QPointF(9, 0), leftClip - QPointF(11, 0), leftClip - QPointF(0, 10)},
    };
    for (const Hit& h : hits) {
        pointer.moveTo(h.outside);
        EXPECT_FALSE(pointer.shows(h.painted, 1, hoverColour)) << h.what << " is hovered from outside";
        pointer.moveTo(h.inside);
        EXPECT_TRUE(pointer.comes(h.painted, 1, hoverColour)) << h.what << " is not hovered from inside";
    }
    // The wheel turned towards the user brings the next frame and its handles: B's, under the
    // pointer, stays hovered.
    pointer.moveTo(hits[0].inside);
    EXPECT_TRUE(pointer.comes(hits[0].painted, 1, hoverColour));
    program.input({"click", "5"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.count("rendered video frame [1]") > 0; }, TestSupport::kScreenWaitMs))
        << "the next frame was not rendered";
    EXPECT_TRUE(TestSupport::inputHandled(program.display, program.run));
    EXPECT_TRUE(pointer.shows(hits[0].painted, 1, hoverColour)) << "the hover went with the new frame";

    // With Ctrl held (a selection lasts while it is): a click just left of B's hidden
    // rectangle selects nothing; one just inside selects B, whose rectangle is then drawn in
    // "AnchorSelect"; clicks add C and D; a drag of B's handle 40 pixels right and 20 down
    // moves all three by as much, and one undo puts all three back.
    program.input({"keydown", "ctrl"});
    pointer.moveTo(bEdge - QPointF(2, 0));
    program.input({"click", "1"});
    pointer.moveTo(away);
    EXPECT_FALSE(pointer.shows(bEdge, 1, selectColour)) << "B was selected from outside";
    pointer.moveTo(bEdge + QPointF(2, 0));
    program.input({"click", "1"});
    pointer.moveTo(away);
    EXPECT_TRUE(pointer.comes(bEdge, 1, selectColour))
        << "B was not selected from inside";
    for (const QPointF& p : {onScreen(60, 100), onScreen(-40, 120)}) {
        pointer.moveTo(p);
        program.input({"click", "1"});
    }
    const QPointF b = onScreen(160, 60);
    pointer.moveTo(b);
    program.input({"mousedown", "1"});
    pointer.moveTo(b + QPointF(20, 10));
    pointer.moveTo(b + QPointF(40, 20));
    program.input({"mouseup", "1"});
    program.input({"keyup", "ctrl"});
    std::string saved = program.save();
    const struct {
        const char* section;
        double x, y;
    } squares[] = {{"1.1", 160, 60}, {"2.1", 60, 100}, {"3.1", -40, 120}};
    for (const auto& sq : squares) {
        EXPECT_NEAR(number(saved, sq.section, "X"), sq.x + 40 / onScreen.scale, 0.02) << sq.section;
        EXPECT_NEAR(number(saved, sq.section, "Y"), sq.y + 20 / onScreen.scale, 0.02) << sq.section;
    }
    program.undo();
    saved = program.save();
    for (const auto& sq : squares) {
        EXPECT_EQ(number(saved, sq.section, "X"), sq.x) << sq.section;
        EXPECT_EQ(number(saved, sq.section, "Y"), sq.y) << sq.section;
    }

    // K focused (a double click on it), its middle key point's handle dragged 30 pixels right
    // with Ctrl held drags the whole object: every key value moves by as much.
    pointer.moveTo(onScreen(-200, -120));
    program.input({"click", "--repeat", "2", "1"});
    const QPointF middle = onScreen(0, -120);
    pointer.moveTo(away);
    EXPECT_TRUE(pointer.comes(middle + QPointF(20 * onScreen.scale, 0), 1, lit))
        << "K's middle key point has no handle";
    pointer.moveTo(middle);
    program.input({"keydown", "ctrl"});
    program.input({"mousedown", "1"});
    pointer.moveTo(middle + QPointF(15, 0));
    pointer.moveTo(middle + QPointF(30, 0));
    program.input({"mouseup", "1"});
    program.input({"keyup", "ctrl"});
    saved = program.save();
    const std::string keys = ScreenSession::value(saved, "5.1", "X");
    const QStringList values = QString::fromStdString(keys).split(',');
    ASSERT_GE(values.size(), 4) << keys;
    const double moved = 30 / onScreen.scale;
    EXPECT_NEAR(values[0].toDouble(), -200 + moved, 0.02) << keys;
    EXPECT_NEAR(values[1].toDouble(), 0 + moved, 0.02) << keys;
    EXPECT_NEAR(values[2].toDouble(), 200 + moved, 0.02) << keys;

    // B dragged 30 pixels right and 10 down with Shift held moves along x alone; pressed
    // again, each arrow key moves it by one pixel.
    pointer.moveTo(b);
    program.input({"mousedown", "1"});
    program.input({"keydown", "shift"});
    pointer.moveTo(b + QPointF(15, 5));
    pointer.moveTo(b + QPointF(30, 10));
    program.input({"mouseup", "1"});
    program.input({"keyup", "shift"});
    const QPointF shifted = b + QPointF(30, 0);
    // The press finds B against the handles of the picture shown: the pointer goes there once
    // the picture shows B at its new place (its right part past where it stood before).
    EXPECT_TRUE(pointer.comes(b + QPointF(50, 0), 0, [](QRgb c) { return TestSupport::near(c, 0, 255, 0, 16); }))
        << "B is not shown where the drag left it";
    pointer.moveTo(shifted);
    program.input({"mousedown", "1"});
    for (const char* key : {"Right", "Right", "Down"})
        program.input({"key", key});
    program.input({"mouseup", "1"});
    saved = program.save();
    EXPECT_NEAR(number(saved, "1.1", "X"), 160 + 32 / onScreen.scale, 0.02);
    EXPECT_NEAR(number(saved, "1.1", "Y"), 60 + 1 / onScreen.scale, 0.02);

    // With the option that shows the handles at the objects' centres (the last of the menu's
    // options) K's key points become circles of radius 36 (kind 8), each where K stands at
    // that key point (K, selected, moved with B), hovered from 34 pixels away and not from 38;
    // a press there takes that key point: a drag moves its value alone.
    const QStringList kx = QString::fromStdString(ScreenSession::value(saved, "5.1", "X")).split(',');
    ASSERT_GE(kx.size(), 4) << ScreenSession::value(saved, "5.1", "X");
    const double ky = number(saved, "5.1", "Y");
    ASSERT_NO_FATAL_FAILURE(previewMenu(program, pixel(onScreen(250, 150)), {"Up", "Up", "Right", "Up", "Return"}));
    pointer.moveTo(away);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pointer.comes(onScreen(kx[i].toDouble(), ky) - QPointF(0, 36), 2, lit))
            << "no circle of radius 36 on K's key point " << i;
    const QPointF keyPoint = onScreen(kx[1].toDouble(), ky);
    pointer.moveTo(keyPoint + QPointF(38, 0));
    EXPECT_FALSE(pointer.shows(keyPoint - QPointF(0, 36), 1, hoverColour)) << "the circle is hovered from outside";
    pointer.moveTo(keyPoint + QPointF(34, 0));
    EXPECT_TRUE(pointer.comes(keyPoint - QPointF(0, 36), 1, hoverColour)) << "the circle is not hovered from inside";
    program.input({"mousedown", "1"});
    pointer.moveTo(keyPoint + QPointF(44, 0));
    pointer.moveTo(keyPoint + QPointF(54, 0));
    program.input({"mouseup", "1"});
    saved = program.save();
    const QStringList centred = QString::fromStdString(ScreenSession::value(saved, "5.1", "X")).split(',');
    ASSERT_GE(centred.size(), 4) << ScreenSession::value(saved, "5.1", "X");
    // Moved by the drag's 20 pixels, or to a handle of another object within the 8 pixels
    // the drag snaps across.
    EXPECT_EQ(centred[0], kx[0]);
    EXPECT_GT(centred[1].toDouble(), kx[1].toDouble() + 11 / onScreen.scale) << centred.join(',').toStdString();
    EXPECT_LT(centred[1].toDouble(), kx[1].toDouble() + 29 / onScreen.scale) << centred.join(',').toStdString();
    EXPECT_EQ(centred[2], kx[2]);

    program.finish();
}

// Under a camera, in a group moved by (-100, -100): R, a square at (0, 60) whose script filter
// puts a handle 60 right of and 80 above its origin, and G, a square at (-150, 0) turned a
// quarter about X, which the camera sees edge-on. Frame points below are where they appear.
TEST_F(PreviewHandleScreen, HandlesOfACameraSceneAGroupAndAScript)
{
    using TestSupport::object;
    const std::string script
        = "--track0:PX,-1000,1000,0,1\n--track1:PY,-1000,1000,0,1\nobj.setanchor(\"track\", 0, \"line\")\n";
    const std::string project = TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 59, {"カメラ制御"})
        + object(1, 1, 0, 59, {"グループ制御\nX=-100\nY=-100"})
        + object(2, 2, 0, 59,
            {"図形\n図形の種類=四角形\nサイズ=100\n色=ff0000", "標準描画\nX=100\nY=160", "Anchor\nPX=60\nPY=-80"})
        + object(3, 3, 0, 59, {"図形\n図形の種類=四角形\nサイズ=100\n色=00ff00", "標準描画\nX=-50\nY=100\nX軸回転=90"});
    ScreenSession program(server.display, kPreview, project, {}, [&](TestSupport::ProgramRun& run) {
        TestSupport::writeTrustedScripts(run.dataFolder(), {{"Anchor.anm2", script}});
    });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const QPoint area = client.topLeft();
    const Fitted onScreen(client);
    const QPointF away(area.x() + 10, client.bottom() - 10);
    const PreviewPointer pointer{program};
    const auto handleX = [](QRgb c) { return TestSupport::near(c, 0xff, 0x50, 0x50, 30); };
    const auto handleXHover = [](QRgb c) { return TestSupport::near(c, 0xff, 0xa0, 0xa0, 30); };
    const auto handleY = [](QRgb c) { return TestSupport::near(c, 0x50, 0xff, 0x50, 30); };
    const auto centreGroup = [](QRgb c) { return TestSupport::near(c, 0xff, 0xa0, 0x40, 40); };
    const QPointF r = onScreen(0, 60);
    ASSERT_FALSE(waitForScreen(program, [&](const QImage& s) {
        return TestSupport::near(s.pixel(pixel(r + QPointF(20, 20))), 255, 0, 0, 16);
    }).isNull()) << "no picture in the preview";

    // G collapses to a line across the middle, from -200 to -100; its hidden handle is a band
    // 16 pixels high around it: hovered 7 pixels below the line, drawn then 8 pixels above
    // it, and not hovered 10 pixels below.
    const QPointF g = onScreen(-150, 0);
    pointer.moveTo(g + QPointF(0, 10));
    EXPECT_FALSE(pointer.shows(g - QPointF(0, 8), 1, hoverColour)) << "the edge-on square is hovered 10 pixels off";
    pointer.moveTo(g + QPointF(0, 7));
    EXPECT_TRUE(pointer.comes(g - QPointF(0, 8), 1, hoverColour)) << "the edge-on square has no 16-pixel band";

    // A double click focuses R: its axis arrows come from its origin, each 128 pixels long
    // (40 units at the camera's focal length) whatever the zoom, in "HandleX" and "HandleY"
    // with a dot at the end; the group's origin gets a ring in "CenterGroup"; the script's
    // handle is a circle of radius 20.
    pointer.moveTo(r + QPointF(20, 20));
    program.input({"click", "--repeat", "2", "1"});
    pointer.moveTo(away);
    const QPointF tipX = r - QPointF(128, 0), tipY = r - QPointF(0, 128);
    EXPECT_TRUE(pointer.comes(tipX - QPointF(0, 4), 1, handleX)) << "no X arrow ending 128 pixels left of R";
    QImage screen = program.shot();
    EXPECT_FALSE(anyNear(screen, tipX - QPointF(9, 0), 1, handleX)) << "the X arrow goes on beyond 128 pixels";
    EXPECT_TRUE(anyNear(screen, tipY - QPointF(4, 0), 1, handleY)) << "no Y arrow ending 128 pixels above R";
    EXPECT_FALSE(anyNear(screen, tipY - QPointF(0, 9), 1, handleY)) << "the Y arrow goes on beyond 128 pixels";
    const QPointF groupOrigin = onScreen(-100, -100);
    EXPECT_TRUE(anyNear(screen, groupOrigin - QPointF(4, 0), 1, centreGroup)) << "no ring at the group's origin";
    EXPECT_FALSE(anyNear(screen, groupOrigin, 1, centreGroup)) << "the group's ring is filled";
    const QPointF handle = onScreen(60, -20);
    int dashes = 0;
    for (int a = 0; a < 360; a += 15) {
        const QPointF on = handle + QPointF(20 * std::cos(a * M_PI / 180), 20 * std::sin(a * M_PI / 180));
        dashes += anyNear(screen, on, 1, white) ? 1 : 0;
    }
    EXPECT_GE(dashes, 6) << "no circle of radius 20 at the script's handle";
    EXPECT_FALSE(anyNear(screen, handle + QPointF(0, 14), 1, white)) << "the script's circle is not of radius 20";

    // The X arrow is hit within 5 pixels of its end (and drawn in "HandleXHover"), not 7; a
    // drag of its end 64 pixels left and 20 down moves X alone, by the arrow's 40 units over
    // its 128 pixels of what the pointer moved; one undo puts it back.
    pointer.moveTo(tipX + QPointF(7, 0));
    EXPECT_FALSE(pointer.shows(tipX - QPointF(0, 4), 1, handleXHover)) << "the X arrow is hovered 7 pixels off";
    pointer.moveTo(tipX + QPointF(4, 0));
    EXPECT_TRUE(pointer.comes(tipX - QPointF(0, 4), 1, handleXHover)) << "the X arrow is not hovered 4 pixels off";
    const std::string before = program.save();
    program.input({"mousedown", "1"});
    pointer.moveTo(tipX + QPointF(-30, 10));
    pointer.moveTo(tipX + QPointF(-60, 20));
    program.input({"mouseup", "1"});
    std::string saved = program.save();
    EXPECT_NEAR(number(saved, "2.1", "X"), 100 - 64 / onScreen.scale * 40 / 128, 0.05);
    EXPECT_EQ(number(saved, "2.1", "Y"), 160);
    program.undo();
    EXPECT_EQ(program.save(), before);
    // A hover is found when the pointer moves, against the handles of the picture shown: the
    // pointer goes to R's corner once the picture, and its handles, show R back in its place.
    const QPointF insideCorner = onScreen(50, 10) + QPointF(-10, 12);
    EXPECT_TRUE(pointer.comes(insideCorner, 0, [](QRgb c) { return TestSupport::near(c, 255, 0, 0, 16); }))
        << "R is not back in its place after the undo";

    // R's top-right size corner dragged outwards resizes the figure itself (its "サイズ" keeps
    // one value), and one undo takes back the figure's size with the position.
    const QPointF corner = onScreen(50, 10);
    pointer.moveTo(corner + QPointF(3, -3));
    // Pressed once the program has the pointer on the corner, as a person sees it lit.
    EXPECT_TRUE(pointer.comes(corner, 3, hoverColour)) << "R's size corner is not hovered";
    program.input({"mousedown", "1"});
    pointer.moveTo(corner + QPointF(13, -13));
    pointer.moveTo(corner + QPointF(23, -23));
    program.input({"mouseup", "1"});
    saved = program.save();
    EXPECT_GT(number(saved, "2.0", "サイズ"), 120) << ScreenSession::value(saved, "2.0", "サイズ");
    EXPECT_NE(number(saved, "2.1", "X"), 100);
    program.undo();
    saved = program.save();
    EXPECT_EQ(number(saved, "2.0", "サイズ"), 100) << "the undo left the figure's size";
    EXPECT_EQ(number(saved, "2.1", "X"), 100);
    EXPECT_EQ(number(saved, "2.1", "Y"), 160);
    // The hovers below are found against the handles of R at its own size: the picture shows
    // R back within its corner first.
    EXPECT_TRUE(pointer.comes(corner + QPointF(14, -14), 0, [](QRgb c) { return !TestSupport::near(c, 255, 0, 0, 16); }))
        << "R is not back at its size after the undo";

    // The group's ring has no hit area: nothing is hovered over it, and a drag from it moves
    // nothing.
    pointer.moveTo(groupOrigin);
    EXPECT_FALSE(pointer.shows(groupOrigin, 6, hoverColour)) << "the group's ring is hovered";
    program.input({"mousedown", "1"});
    pointer.moveTo(groupOrigin + QPointF(20, 10));
    pointer.moveTo(groupOrigin + QPointF(40, 20));
    program.input({"mouseup", "1"});
    EXPECT_EQ(program.save(), before) << "a drag from the group's ring changed the project";

    // The script's handle is hit within 20 pixels, not 22; while it is hovered R's size box
    // stays (other owners' handles hide only with the option), and leaving the preview forgets
    // the hover.
    const QPointF boxCorner = onScreen(50, 10) + QPointF(6, -3);
    pointer.moveTo(handle - QPointF(0, 22));
    EXPECT_FALSE(pointer.shows(handle + QPointF(20, 0), 1, hoverColour)) << "the script's handle is hovered 22 pixels off";
    pointer.moveTo(handle - QPointF(0, 19));
    EXPECT_TRUE(pointer.comes(handle + QPointF(20, 0), 1, hoverColour)) << "the script's handle is not hovered 19 pixels off";
    EXPECT_TRUE(pointer.shows(boxCorner, 1, lit)) << "R's size box hid without the option";
    program.input({"mousemove", QString::number(area.x() - 100), QString::number(area.y() + 100)});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pointer.lacks(handle + QPointF(20, 0), 1, hoverColour); },
        TestSupport::kScreenWaitMs)) << "the hover stayed when the pointer left the preview";

    // With "マウスホバー時に対象以外のアンカーを非表示" on (the fourth option from the end),
    // hovering the script's handle hides R's size box and arrows; R's rectangle (selected)
    // and the camera's button stay.
    ASSERT_NO_FATAL_FAILURE(
        previewMenu(program, pixel(onScreen(250, 150)), {"Up", "Up", "Right", "Up", "Up", "Up", "Return"}));
    pointer.moveTo(handle - QPointF(0, 19));
    EXPECT_TRUE(pointer.comes(handle + QPointF(20, 0), 1, hoverColour));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        screen = program.shot();
        return !screen.isNull() && !anyNear(screen, boxCorner, 1, lit);
    }, TestSupport::kScreenWaitMs)) << "R's size box stayed with the option on";
    EXPECT_FALSE(anyNear(screen, tipX - QPointF(0, 4), 1, handleX)) << "R's X arrow stayed with the option on";
    EXPECT_TRUE(anyNear(screen, onScreen(0, 110), 1, selectColour)) << "R's selected rectangle hid";
    const QPointF button(std::ceil(onScreen(320, 0).x() - 16), std::max(onScreen(0, -180).y(), double(area.y())) + 16);
    EXPECT_TRUE(anyNear(screen, button, 10, [](QRgb c) { return brightness(c) > 120; })) << "the camera's button hid";

    // A drag of the script's handle 30 pixels right and 20 down writes the script's values
    // (whole numbers, each step's move rounded); one undo puts them back.
    program.input({"mousedown", "1"});
    pointer.moveTo(handle + QPointF(15, -9));
    pointer.moveTo(handle + QPointF(30, 1));
    program.input({"mouseup", "1"});
    saved = program.save();
    EXPECT_NEAR(number(saved, "2.2", "PX"), 60 + 30 / onScreen.scale, 1.0);
    EXPECT_NEAR(number(saved, "2.2", "PY"), -80 + 20 / onScreen.scale, 1.0);
    EXPECT_EQ(number(saved, "2.1", "X"), 100);
    program.undo();
    EXPECT_EQ(program.save(), before);

    // A double click on an empty part of the picture focuses the camera: its target's cross
    // comes at the middle and R's handles go.
    const QPointF middle = onScreen(0, 0);
    EXPECT_FALSE(pointer.shows(middle - QPointF(0, 6), 0, white));
    pointer.moveTo(onScreen(-250, 140));
    program.input({"click", "--repeat", "2", "1"});
    pointer.moveTo(away);
    EXPECT_TRUE(pointer.comes(middle - QPointF(0, 6), 1, white)) << "no cross at the camera's target";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pointer.lacks(tipX - QPointF(0, 4), 1, handleX); },
        TestSupport::kScreenWaitMs)) << "R kept its handles";

    // With the handles at the objects' centres (the last of the options) R's arrows still come
    // from R's origin under the camera and the group, and R has no size box.
    pointer.moveTo(r + QPointF(20, 20));
    program.input({"click", "--repeat", "2", "1"});
    ASSERT_NO_FATAL_FAILURE(previewMenu(program, pixel(onScreen(250, 150)), {"Up", "Up", "Right", "Up", "Return"}));
    pointer.moveTo(away);
    // With the camera focused R showed neither its box nor its arrows: the picture looked at
    // is the one with R focused again and the option on, where R's arrows are back.
    QImage atCentres;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        atCentres = program.shot();
        return !atCentres.isNull() && anyNear(atCentres, tipX - QPointF(0, 4), 1, handleX)
            && !anyNear(atCentres, boxCorner, 1, lit);
    }, TestSupport::kScreenWaitMs)) << "R kept its size box with its handles at its centre, or lost its arrows";
    EXPECT_FALSE(anyNear(atCentres, boxCorner, 1, lit)) << "R kept its size box with its handles at its centre";
    EXPECT_TRUE(anyNear(atCentres, tipX - QPointF(0, 4), 1, handleX)) << "R's X arrow left R's origin";
    EXPECT_TRUE(anyNear(atCentres, tipY - QPointF(4, 0), 1, handleY)) << "R's Y arrow left R's origin";

    // At 200 % R's arrow is still 128 pixels long.
    pointer.moveTo(r + QPointF(20, 20));
    program.input({"click", "--repeat", "2", "1"});
    ASSERT_NO_FATAL_FAILURE(previewMenu(program, pixel(onScreen(250, 150)), {"Up", "Up", "Up", "Right"}));
    for (int i = 0; i < 7; ++i)
        program.input({"key", "Down"});
    program.input({"key", "Return"});
    pointer.moveTo(away);
    const int width = client.width() - kBar, height = client.height() - kTransport - kBar;
    const QPointF zoomed(area.x() - centred(1280, width, 0.5) + 320 * 2, area.y() - centred(720, height, 0.5) + 240 * 2);
    EXPECT_TRUE(pointer.comes(zoomed - QPointF(128, 4), 1, handleX)) << "the X arrow is not 128 pixels long at 200 %";
    EXPECT_FALSE(pointer.shows(zoomed - QPointF(137, 0), 1, handleX)) << "the X arrow grew at 200 %";
    program.finish();
}

// Two grouped squares A at (-150, 0) and B at (150, 0), and C at (0, 100), all 60 wide: a
// press on A's hidden handle selects A's group (a drag moves both, in one undo step) until
// the option is turned off; a single click focuses only with its option on.
TEST_F(PreviewHandleScreen, AClickSelectsTheGroupAndFocusesAsTheOptionsSay)
{
    using TestSupport::object;
    const std::string project = TestSupport::sceneHeader(640, 360)
        + "[0]\nlayer=0\nframe=0,59\ngroup=1\n[0.0]\neffect.name=図形\n図形の種類=四角形\nサイズ=60\n色=0000ff\n"
          "[0.1]\neffect.name=標準描画\nX=-150\n"
        + "[1]\nlayer=1\nframe=0,59\ngroup=1\n[1.0]\neffect.name=図形\n図形の種類=四角形\nサイズ=60\n色=00ff00\n"
          "[1.1]\neffect.name=標準描画\nX=150\n"
        + object(2, 2, 0, 59, {"図形\n図形の種類=四角形\nサイズ=60\n色=ffff00", "標準描画\nY=100"});
    ScreenSession program(server.display, kPreview, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const Fitted onScreen(client);
    const QPointF away(client.left() + 10, client.bottom() - 10);
    const PreviewPointer pointer{program};
    const QPointF a = onScreen(-150, 0), c = onScreen(0, 100);
    ASSERT_FALSE(waitForScreen(program, [&](const QImage& s) {
        return TestSupport::near(s.pixel(pixel(a)), 0, 0, 255, 16);
    }).isNull()) << "no picture in the preview";
    const auto dragA = [&] {
        pointer.moveTo(a);
        program.input({"mousedown", "1"});
        pointer.moveTo(a + QPointF(20, 0));
        pointer.moveTo(a + QPointF(40, 0));
        program.input({"mouseup", "1"});
        return program.save();
    };
    const double moved = 40 / onScreen.scale;
    std::string saved = dragA();
    EXPECT_NEAR(number(saved, "0.1", "X"), -150 + moved, 0.02);
    EXPECT_NEAR(number(saved, "1.1", "X"), 150 + moved, 0.02) << "B did not go with its group";
    EXPECT_EQ(number(saved, "2.1", "X"), 0);
    program.undo();
    saved = program.save();
    EXPECT_EQ(number(saved, "0.1", "X"), -150);
    EXPECT_EQ(number(saved, "1.1", "X"), 150);
    // The next drag is pressed on A's handle as the picture shows it: A back in its place.
    EXPECT_TRUE(pointer.comes(a + QPointF(10, 10), 0, [](QRgb c) { return TestSupport::near(c, 0, 0, 255, 16); }))
        << "A is not back in its place after the undo";

    // "クリック時にオブジェクトのグループを選択(プレビュー)" off: A moves alone.
    ASSERT_NO_FATAL_FAILURE(
        previewMenu(program, pixel(onScreen(250, 150)), {"Up", "Up", "Right", "Up", "Up", "Up", "Up", "Up", "Return"}));
    saved = dragA();
    EXPECT_NEAR(number(saved, "0.1", "X"), -150 + moved, 0.02);
    EXPECT_EQ(number(saved, "1.1", "X"), 150) << "B went with A though the option is off";

    // A single click on C does not focus it (no size corners come) until
    // "シングルクリックでオブジェクトをフォーカス(プレビュー)" is on.
    const QPointF corner = onScreen(30, 70) + QPointF(6, -3);
    pointer.moveTo(c);
    program.input({"click", "1"});
    pointer.moveTo(away);
    EXPECT_FALSE(anyNear(program.shot(), corner, 1, lit)) << "a single click focused C";
    ASSERT_NO_FATAL_FAILURE(previewMenu(
        program, pixel(onScreen(250, 150)), {"Up", "Up", "Right", "Up", "Up", "Up", "Up", "Up", "Up", "Return"}));
    pointer.moveTo(c);
    program.input({"click", "1"});
    pointer.moveTo(away);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && anyNear(s, corner, 1, lit);
    }, TestSupport::kScreenWaitMs)) << "a single click did not focus C with the option on";
    program.finish();
}

// A camera over a square: a right drag of 100 pixels across the picture turns the eye about
// its target by 100 x 2 pi x 0.0005 radians at the same distance, in one undo step.
TEST_F(PreviewHandleScreen, TheRightButtonTurnsTheCamera)
{
    using TestSupport::object;
    const std::string project = TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 59, {"カメラ制御"})
        + object(1, 1, 0, 59, {"図形\n図形の種類=四角形\nサイズ=100\n色=ff0000", "標準描画"});
    ScreenSession program(server.display, kPreview, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const QPoint middle = client.topLeft() + QPoint(client.width() / 2, (client.height() - kTransport) / 2);
    ASSERT_FALSE(waitForScreen(program, [&](const QImage& s) {
        return TestSupport::near(s.pixel(middle + QPoint(0, -20)), 255, 0, 0, 16);
    }).isNull()) << "no picture in the preview";
    // The square's right edge, 50 frame pixels right of the middle, seen from the left after
    // the turn, comes to 46.85.
    const double scale = std::min(client.width() / 640.0, (client.height() - kTransport) / 360.0);
    const QPoint nearRightEdge = middle + QPoint(int(48.4 * scale), -20);
    EXPECT_TRUE(TestSupport::near(program.shot().pixel(nearRightEdge), 255, 0, 0, 16));
    const std::string before = program.save();
    program.input({"mousemove", QString::number(middle.x()), QString::number(middle.y())});
    program.input({"mousedown", "3"});
    program.input({"mousemove", QString::number(middle.x() + 50), QString::number(middle.y())});
    program.input({"mousemove", QString::number(middle.x() + 100), QString::number(middle.y())});
    program.input({"mouseup", "3"});
    const std::string turned = program.save();
    const double turn = 100 * 2 * M_PI * 0.0005;
    EXPECT_NEAR(number(turned, "0.0", "X"), -1024 * std::sin(turn), 0.02);
    EXPECT_NEAR(number(turned, "0.0", "Z"), -1024 * std::cos(turn), 0.02);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && !TestSupport::near(s.pixel(nearRightEdge), 255, 0, 0, 16);
    }, TestSupport::kScreenWaitMs)) << "the picture did not turn";
    program.undo();
    EXPECT_EQ(program.save(), before);
    program.finish();
}

// The same drag in free view turns the scene's free camera about its own target, from where it
// stands: here 2048 in front of the square, twice as far as the camera object's eye, so the
// 100-wide square is drawn 50 wide. After the turn the free camera is still 2048 away (the
// square stays about 48 wide) and the camera object's items are untouched.
TEST_F(PreviewHandleScreen, InFreeViewTheRightButtonTurnsTheFreeCameraFromWhereItStands)
{
    using TestSupport::object;
    const std::string project = TestSupport::sceneHeader(640, 360) + "display.camera=0,0,-2048,0,0,0\n"
        + object(0, 0, 0, 59, {"カメラ制御"})
        + object(1, 1, 0, 59, {"図形\n図形の種類=四角形\nサイズ=100\n色=ff0000", "標準描画"});
    ScreenSession program(server.display, kPreview + "[Render.video]\r\nCameraFreeView=1\r\n", project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.settledArea("プレビュー編集");
    ASSERT_FALSE(client.isNull());
    const Fitted onScreen(client);
    const QPointF middle = onScreen(0, 0);
    // The real camera is drawn over the square as lines and faces; its lower half stays red
    // under the dark ones, which red means here.
    const auto red = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 110 && qBlue(c) < 110 && qRed(c) - qGreen(c) > 80; };
    const auto redNear = [&](const QImage& s, double x, double y, int r) { return anyNear(s, onScreen(x, y), r, red); };
    // Seen from 2048 the square reaches 25 frame pixels from the middle, not 35.
    const QImage before = waitForScreen(program, [&](const QImage& s) { return redNear(s, 12, 18, 3); });
    ASSERT_TRUE(!before.isNull() && redNear(before, 12, 18, 3)) << "no picture in the preview";
    EXPECT_FALSE(redNear(before, 35, 18, 2)) << "the picture is not seen from the free camera";
    program.input({"mousemove", QString::number(pixel(middle).x()), QString::number(pixel(middle).y())});
    program.input({"mousedown", "3"});
    program.input({"mousemove", QString::number(pixel(middle).x() + 50), QString::number(pixel(middle).y())});
    program.input({"mousemove", QString::number(pixel(middle).x() + 100), QString::number(pixel(middle).y())});
    program.input({"mouseup", "3"});
    const std::string turned = program.save();
    const double turn = 100 * 2 * M_PI * 0.0005;
    const QStringList camera
        = QString::fromStdString(ScreenSession::value(turned, "scene.0", "display.camera")).split(',');
    ASSERT_EQ(camera.size(), 6) << ScreenSession::value(turned, "scene.0", "display.camera");
    EXPECT_NEAR(camera[0].toDouble(), -2048 * std::sin(turn), 0.02) << "the free camera's eye";
    EXPECT_NEAR(camera[1].toDouble(), 0, 0.02);
    EXPECT_NEAR(camera[2].toDouble(), -2048 * std::cos(turn), 0.02);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(camera[i].toDouble(), 0.0) << "the free camera's target moved";
    EXPECT_EQ(ScreenSession::value(turned, "0.0", "X"), "0.00");
    EXPECT_EQ(ScreenSession::value(turned, "0.0", "Z"), "-1024.00");
    // Turned by 18 degrees at 2048 the square's right edge comes to 23.6 frame pixels.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && redNear(s, 12, 18, 3) && !redNear(s, 32, 18, 2);
    }, TestSupport::kScreenWaitMs)) << "the picture is not seen from the turned free camera";
    program.finish();
}

} // namespace
