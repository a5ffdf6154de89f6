// The settings pane's section gauge in the real program on an X server under a window manager: the
// mouse resting on a key point marks it and shows its time, and the four commands of the header's
// menu, chosen with the keyboard as a user would, change the key points in the project the program
// saves; Ctrl+Z takes each back. Geometry follows the style's [Layout]: header 48 high, scroll bar
// 16. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// A figure over frames 0-99 with key points at 30 and 60, the cursor at frame 45 (section 1).
std::string project()
{
    std::string figure = TestSupport::object(0, 0, 0, 99, {"図形", "標準描画"});
    figure.replace(figure.find("frame=0,99"), 10, "focus=1\nframe=0,30,60,99");
    return TestSupport::sceneHeader(640, 360) + "cursor.frame=45\n" + figure;
}

// Where the gauge draws, from the pane's client area: the header is 48 high and ends 16 (the
// scroll bar) + 48 - 18 (the add button's column) before the right edge; the gauge's origin is
// (12, 11) inside it, its marker band 8 high.
struct GaugePlace {
    explicit GaugePlace(const QRect& client) : left(client.x() + 12), top(client.y() + 11), width(client.width() - 46 - 24) {}
    int x(int frame) const { return left + frame * (width - 1) / 99; }
    int trackY() const { return top + 8 + 3; }
    int markerY() const { return top + 3; }
    int left, top, width;
};

bool isColour(const QImage& screen, int x, int y, int r, int g, int b)
{
    return TestSupport::near(screen.pixel(x, y), r, g, b, 12);
}

TEST(SettingHeaderScreen, TheGaugeMarksAKeyPointShowsItsTimeAndItsMenuEditsKeyPoints)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    ScreenSession program(display,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n",
        // A longer object below, so the scene goes on after the figure's end.
        project() + TestSupport::object(1, 1, 0, 199, {"図形", "標準描画"}),
        R"([{"dialog":"区間の長さを変更","rows":{"フレーム数指定":"20"}}])");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const GaugePlace gauge(client);
    const QString trackY = QString::number(gauge.trackY());

    // Resting on key point 1 (frame 30): its triangle turns to the selection colour and the
    // tooltip shows its time; elsewhere the triangle is plain again.
    program.input({"mousemove", QString::number(gauge.x(30) + 2), trackY});
    QImage screen;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        screen = program.shot();
        return !screen.isNull() && TestSupport::tooltipPixels(screen, QPoint(gauge.x(30) + 2, gauge.trackY())) > 500;
    })) << "no tooltip";
    EXPECT_TRUE(isColour(screen, gauge.x(30), gauge.markerY(), 0xf0, 0xb4, 0x3c)) << "hovered key point";
    EXPECT_TRUE(isColour(screen, gauge.x(60), gauge.markerY(), 0xe0, 0xe0, 0xe0)) << "the next shown key point";
    program.input({"mousemove", QString::number(gauge.x(80)), trackY});
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        screen = program.shot();
        return !screen.isNull() && isColour(screen, gauge.x(30), gauge.markerY(), 0xe0, 0xe0, 0xe0);
    })) << "the key point left";
    EXPECT_LT(TestSupport::tooltipPixels(screen, QPoint(gauge.x(30) + 2, gauge.trackY())), 100) << "the tooltip went with the mouse";

    // The menu's items in order, greyed ones skipped by the keyboard: at frame 45 in section 1
    // all four are offered.
    auto choose = [&](int downs) {
        program.input({"mousemove", QString::number(gauge.x(80)), trackY});
        program.input({"click", "3"});
        program.chooseInMenuAt(gauge.x(80), gauge.trackY(), downs);
    };
    const auto frames = [](const std::string& saved) { return ScreenSession::value(saved, "0", "frame"); };
    struct Case {
        const char* item;
        int downs;
        const char* after;
    } cases[] = {
        {"カーソル位置に中間点を追加", 1, "0,30,45,60,99"},
        {"中間点を削除 (the shown section's first key point)", 2, "0,60,99"},
        {"中間点を均等配置", 3, "0,33,66,99"},
        {"選択区間の長さを変更 (to 20 frames)", 4, "0,30,50,89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        choose(c.downs);
        EXPECT_EQ(frames(program.save()), c.after);
        program.undo();
        EXPECT_EQ(frames(program.save()), "0,30,60,99");
    }

    // The object's end clicked: its last frame, not the one past it. The wheel over the header
    // steps one frame, down later and up earlier, and never leaves the object.
    const auto cursor = [&] { return ScreenSession::value(program.save(), "scene.0", "cursor.frame"); };
    program.input({"mousemove", QString::number(gauge.x(99) - 1), trackY});
    program.input({"mousemove", QString::number(gauge.x(99)), trackY});
    program.input({"click", "1"});
    EXPECT_EQ(cursor(), "99");
    program.input({"click", "5"});
    EXPECT_EQ(cursor(), "99");
    program.input({"click", "4"});
    program.input({"click", "4"});
    EXPECT_EQ(cursor(), "97");
    program.input({"click", "5"});
    EXPECT_EQ(cursor(), "98");
    program.finish();
}

// A key point's mark above the track is a dot of radius 2 about the middle of its pixel: its
// middle cross solid, its four tips two pixels out partly covered, the corners beyond bare.
// The track under it runs the video bar's gradient from its left end to its right.
TEST(SettingHeaderScreen, AKeyPointIsMarkedWithARoundDotOverTheBarsGradient)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // The cursor in the first section: the triangles sit on key points 0 and 1, and key point
    // 2 (frame 60) shows its dot alone.
    std::string text = project();
    text.replace(text.find("cursor.frame=45"), 15, "cursor.frame=10");
    ScreenSession program(server.display,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n", text);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    program.input({"mousemove", "0", "0"});
    const GaugePlace gauge(client);
    const int x = gauge.x(60), y = gauge.markerY();
    const QImage screen = program.shot();
    ASSERT_FALSE(screen.isNull());
    const int background = 0x1c, border = 0x4a;
    auto grey = [&](int dx, int dy) { return qGreen(screen.pixel(x + dx, y + dy)); };
    for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        EXPECT_NEAR(grey(dx, dy), border, 6) << "inside at " << dx << "," << dy;
    for (auto [dx, dy] : {std::pair{0, -2}, {0, 2}, {-2, 0}, {2, 0}}) {
        EXPECT_GT(grey(dx, dy), background + 6) << "tip at " << dx << "," << dy;
        EXPECT_LT(grey(dx, dy), border - 6) << "tip at " << dx << "," << dy;
    }
    for (auto [dx, dy] : {std::pair{-2, -2}, {2, -2}, {-2, 2}, {2, 2}})
        EXPECT_NEAR(grey(dx, dy), background, 4) << "corner at " << dx << "," << dy;
    // Away from the key points and the highlighted first section (frames 0-30): 3b6fa8 at the
    // track's left end to 2a4f7a at its right.
    for (int frame : {40, 95}) {
        const double p = double(gauge.x(frame) - gauge.left) / gauge.width;
        auto mix = [p](int from, int to) { return int(from + (to - from) * p + 0.5); };
        EXPECT_TRUE(TestSupport::near(screen.pixel(gauge.x(frame), gauge.trackY()), mix(0x3b, 0x2a), mix(0x6f, 0x4f),
            mix(0xa8, 0x7a), 4))
            << "gradient at frame " << frame;
    }
    program.finish();
}

} // namespace
