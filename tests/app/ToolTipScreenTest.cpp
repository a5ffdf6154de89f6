// Tips that go with the pointer, in the real program on an X server under a window manager: the
// explorer's ↑ tip goes when the pointer moves on into the file list, and a timeline object's tip
// goes when the object is deleted under the resting pointer. A tip is the pale yellow box below the
// pointer. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// Places in the main window's client area at the stored 1280 x 700: the explorer's ↑ button,
// and the first layer's row in the timeline with its header and an object from frame 0.
constexpr int kUpX = 70, kUpY = 37;
constexpr int kLayerY = 527, kHeaderX = 279, kObjectX = 449;

// Whether a tip's pale yellow shows below the point (the tip sits a pointer's height lower).
bool tipBelow(const QImage& screen, const QPoint& at)
{
    int yellow = 0;
    for (int y = at.y() + 10; y < at.y() + 60 && y < screen.height(); ++y)
        for (int x = std::max(0, at.x() - 20); x < at.x() + 200 && x < screen.width(); ++x)
            yellow += TestSupport::near(screen.pixel(x, y), 255, 255, 220, 6);
    return yellow > 100;
}

class ToolTipScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }
    // Rests the pointer at a place of the main window's client area until its tip shows.
    void restUntilTip(ScreenSession& program, const QRect& client, QPoint at)
    {
        at += client.topLeft();
        program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return tipBelow(program.shot(), at); }, TestSupport::kScreenWaitMs))
            << "no tip";
        tip = at;
    }
    // The tip is gone a while after the pointer left or the object went.
    void expectTipGone(ScreenSession& program)
    {
        // Gone on a screenshot that was taken: one that failed shows no tip either.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            const QImage s = program.shot();
            return !s.isNull() && !tipBelow(s, tip);
        }, TestSupport::kScreenWaitMs)) << "the tip stayed";
    }
    TestSupport::XServer server;
    QPoint tip;
};

TEST_F(ToolTipScreen, TheExplorersTipGoesWhenThePointerMovesIntoTheFileList)
{
    ScreenSession program(server.display, "", TestSupport::sceneHeader(640, 360));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(client.isNull());
    // The explorer's header row: ←, →, ↑ at the top left, the file list under it.
    restUntilTip(program, client, {kUpX, kUpY});
    program.input({"mousemove", QString::number(client.left() + kUpX), QString::number(client.top() + kUpY + 120)});
    expectTipGone(program);
}

TEST_F(ToolTipScreen, ADeletedObjectsTipGoesWithIt)
{
    ScreenSession program(server.display, "",
        TestSupport::sceneHeader(640, 360) + TestSupport::object(0, 0, 0, 299, {"図形", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(client.isNull());
    // A click selects the object; the pointer leaves the timeline for the layer's header and
    // comes back to rest on the object, whose tip shows; Delete removes it.
    auto move = [&](int x, int y) {
        program.input({"mousemove", QString::number(client.left() + x), QString::number(client.top() + y)});
    };
    move(kObjectX, kLayerY);
    program.input({"click", "1"});
    move(kHeaderX, kLayerY);
    restUntilTip(program, client, {kObjectX + 2, kLayerY});
    program.input({"key", "Delete"});
    expectTipGone(program);
    EXPECT_EQ(ScreenSession::value(program.finish(), "0", "frame"), "");
}

} // namespace
