// The preview's menu over an object as a user opens it on an X server (Xvfb, managed by
// openbox): "中間点を削除" is offered only at a key point between two sections, and there it
// takes the point away. Whether an entry is offered is read from the screen: its text drawn
// in the menu's text colour, or greyed.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <QRect>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/SettledArea.h"

namespace {

using TestSupport::ScreenSession;

// The preview floating at (1300, 100), 600 x 500, the picture fitted, no level meter.
const std::string kPreview = "[Window.preview]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=600\r\nh=500\r\n"
                             "DisplayZoom=0\r\n[Player]\r\nVisibleLevelMeter=0\r\n";

// A focused circle over frames 0 to 99 with a key point at frame 50, the current frame given.
std::string project(int frame)
{
    std::string figure = TestSupport::object(0, 0, 0, 99, {"図形", "標準描画"});
    figure.replace(figure.find("frame=0,99"), 10, "frame=0,50,99");
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    return TestSupport::sceneHeader(640, 360) + "cursor.frame=" + std::to_string(frame) + "\n" + figure;
}

// The entries of a menu open at (x, y), top to bottom (its body beside the pointer, clear of
// the circle): the band of rows each text covers and
// whether it is drawn in the text colour (true) or greyed (false). Separators are thin
// lines, not entries.
struct Entry {
    int top, bottom;
    bool live;
};

std::vector<Entry> menuEntries(const QImage& s, int x, int y)
{
    std::vector<Entry> out;
    int top = -1, last = -1, darkest = 255;
    for (int py = y + 2; py < std::min(s.height(), y + 420); ++py) {
        int low = 255;
        for (int px = x + 24; px < x + 180; ++px) {
            const QRgb c = s.pixel(px, py);
            low = std::min(low, (qRed(c) + qGreen(c) + qBlue(c)) / 3);
        }
        if (low < 200) {
            if (top < 0) {
                top = py;
                darkest = 255;
            }
            last = py;
            darkest = std::min(darkest, low);
        } else if (top >= 0 && py - last > 2) {
            // A text's rows, gaps of a pixel or two inside its glyphs included.
            if (last - top >= 5)
                out.push_back({top, last + 1, darkest < 80});
            top = -1;
        }
    }
    return out;
}

class PreviewMenuScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }
    // Opens the menu over the circle's middle (its handle: the circle is selected first) and
    // returns its entries once it shows; the pointer is left where the menu opened.
    std::vector<Entry> openMenu(ScreenSession& program, QPoint& at)
    {
        const QRect area = TestSupport::settledClientArea(server.display, "プレビュー編集");
        EXPECT_FALSE(area.isNull()) << "no preview window";
        at = QPoint(area.left() + area.width() / 2, area.top() + (area.height() - 36) / 2);
        // The circle drawn (white) before the click.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            const QImage s = program.shot();
            return !s.isNull() && TestSupport::near(s.pixel(at + QPoint(30, 30)), 255, 255, 255, 16);
        }, TestSupport::kScreenWaitMs)) << "no circle in the preview";
        program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        program.input({"click", "3"}, 500);
        std::vector<Entry> entries;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            const QImage s = program.shot();
            if (s.isNull() || !TestSupport::near(s.pixel(at.x() + 150, at.y() + 12), 255, 255, 255, 12))
                return false;
            entries = menuEntries(s, at.x(), at.y());
            return entries.size() >= 8;
        })) << "no preview menu";
        return entries;
    }
    TestSupport::XServer server;
};

// Entries with the circle selected: 切り取り, コピー, 貼り付け, 削除, 複製, then 中間点を追加
// (the sixth) and 中間点を削除 (the seventh). Frame 45 lies inside the first section: a point
// may be added there, none deleted. Frame 50 is the key point: it may be deleted, and the
// entry takes it away.
TEST_F(PreviewMenuScreen, DeletingAKeyPointIsOfferedOnlyAtOneAndTakesItAway)
{
    struct Case {
        int frame;
        bool addLive, deleteLive;
        const char* framesAfter;
    };
    for (const Case& c : {Case{45, true, false, "frame=0,50,99"}, Case{50, false, true, "frame=0,99"}}) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        ScreenSession program(server.display, kPreview, project(c.frame));
        ASSERT_TRUE(program.started) << program.run.standardError();
        QPoint at;
        const std::vector<Entry> entries = openMenu(program, at);
        ASSERT_GE(entries.size(), 7u);
        EXPECT_EQ(entries[5].live, c.addLive) << "中間点を追加";
        EXPECT_EQ(entries[6].live, c.deleteLive) << "中間点を削除";
        if (c.deleteLive) {
            const int y = (entries[6].top + entries[6].bottom) / 2;
            program.input({"mousemove", QString::number(at.x() + 60), QString::number(y)});
            program.input({"click", "1"}, 500);
        } else {
            program.input({"key", "Escape"});
        }
        const std::string resumed = program.finish();
        EXPECT_NE(resumed.find(std::string(c.framesAfter) + "\r\n"), std::string::npos) << resumed;
    }
}

// The pointer rests on the focused circle's middle, then goes straight on to the top-left
// corner of its box: each handle shows its own tip where the pointer rests, the second one
// too, though the pointer never left the picture between them.
TEST_F(PreviewMenuScreen, EveryHandleThePointerRestsOnShowsItsTip)
{
    ScreenSession program(server.display, kPreview, project(0));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect area = TestSupport::settledClientArea(server.display, "プレビュー編集");
    ASSERT_FALSE(area.isNull()) << "no preview window";
    // The picture fitted over the area above the transport bar; the circle is 100 frame pixels wide.
    const int height = area.height() - 36;
    const QPoint middle(area.left() + area.width() / 2, area.top() + height / 2);
    const int half = int(50.0 * std::min(area.width() / 640.0, height / 360.0));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QImage s = program.shot();
        return !s.isNull() && TestSupport::near(s.pixel(middle + QPoint(half / 2, half / 2)), 255, 255, 255, 16);
    }, TestSupport::kScreenWaitMs)) << "no circle in the preview";
    auto restOn = [&](QPoint at) {
        program.input({"mousemove", QString::number(at.x() + 1), QString::number(at.y() + 1)});
        program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        return TestSupport::waitUntil([&] {
            const QImage s = program.shot();
            return !s.isNull() && TestSupport::tooltipPixels(s, at) > 300;
        });
    };
    // In from the transport bar.
    program.input({"mousemove", QString::number(middle.x()), QString::number(area.bottom() - 10)});
    EXPECT_TRUE(restOn(middle)) << "no tip on the circle's middle";
    EXPECT_TRUE(restOn(middle - QPoint(half, half))) << "no tip on the corner";
    program.finish();
}

} // namespace
