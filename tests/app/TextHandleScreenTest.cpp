// A selected text object's handles in the real program on an X server under a window manager: a
// double click on its letters in the preview focuses it, and its size box is drawn at the corners
// of the text's frame as the preview shows it, not shrunk by the text's size nor shifted by the
// output's zoom over the letters. The letters are found by their colour; the handles are what the
// click changed around them. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QThread>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// The orange letters' bounding box inside the main window, or none.
QRect letters(const QImage& screen, const QRect& window)
{
    QRect box;
    for (int y = window.top(); y <= window.bottom() && y < screen.height(); ++y)
        for (int x = window.left(); x <= window.right() && x < screen.width(); ++x)
            if (TestSupport::near(screen.pixel(x, y), 0xff, 0x80, 0x40, 24))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(TextHandleScreen, TheSizeBoxOfASelectedTextSitsAtItsFrameNotOverItsLetters)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // The text's top-left corner on the scene's centre, so that the position's own marker
    // lies at a corner too; size 200 is far from the 100 % the box once took it for, and the
    // output's zoom of 50 % draws the text from its origin at half its picture's size.
    ScreenSession program(server.display, "",
        TestSupport::sceneHeader(640, 360)
            + TestSupport::object(0, 0, 0, 299,
                {"テキスト\nサイズ=200.00\nフォント=Noto Sans CJK JP\n文字色=ff8040\n文字揃え=左寄せ[上]\n"
                 "テキスト=■■",
                    "標準描画\n拡大率=50.00"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect window = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(window.isNull());

    QImage before;
    QRect ink;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        before = program.shot();
        return !before.isNull() && (ink = letters(before, window)).width() > 40;
    }, TestSupport::kScreenWaitMs)) << "the text is not in the preview";

    // A double click on the letters makes the text the focus object; the pointer then leaves
    // the preview.
    program.input({"mousemove", QString::number(ink.center().x()), QString::number(ink.center().y())});
    program.input({"click", "--repeat", "2", "1"});
    program.input({"mousemove", QString::number(window.right() - 5), QString::number(window.bottom() - 5)});

    // What changed around the letters is the handles. A corner handle at each corner of the
    // text's frame: the frame is the letters with the font's side bearings beside them and its
    // ascent above them. The frame's outline passes there too, one changed row; a corner's
    // square adds its top and bottom rows. The picture looked at is the one with the size box
    // (the outline alone may show before it, from the handles of the frame before the click).
    const QRect around = ink.adjusted(-60, -60, 60, 60) & window;
    const QRect inside = ink.adjusted(8, 8, -8, -8);
    const QPoint corners[4] = {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()};
    QImage after;
    int drawn = 0, overLetters = 0;
    int rows[4] = {};
    const auto look = [&] {
        drawn = overLetters = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++drawn;
                    overLetters += inside.contains(x, y);
                }
        bool boxed = true;
        for (int i = 0; i < 4; ++i) {
            const QPoint& corner = corners[i];
            const bool top = corner.y() == ink.top();
            const QRect zone = QRect(corner.x() - 30, corner.y() - (top ? 60 : 10), 61, top ? 71 : 50) & around;
            rows[i] = 0;
            for (int y = zone.top(); y <= zone.bottom(); ++y) {
                int changed = 0;
                for (int x = zone.left(); x <= zone.right(); ++x)
                    changed += after.pixel(x, y) != before.pixel(x, y);
                rows[i] += changed >= 8;
            }
            boxed = boxed && rows[i] >= 3;
        }
        return drawn > 100 && boxed;
    };
    // What the last look found is checked below, each part with its own message.
    TestSupport::waitUntil([&] {
        after = program.shot();
        return !after.isNull() && look();
    }, TestSupport::kScreenWaitMs);
    ASSERT_GT(drawn, 100) << "no handles were drawn";
    EXPECT_EQ(overLetters, 0) << drawn << " pixels changed around the letters at " << ink.x() << "," << ink.y()
                              << " " << ink.width() << "x" << ink.height();
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(rows[i], 3) << "no handle at the frame's corner near " << corners[i].x() << "," << corners[i].y();
    program.finish();
}

} // namespace
