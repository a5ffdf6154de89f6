// The layer settings pane floating beside the main window of the real program on an X server under
// a window manager: a drag on a slider sent with xdotool keeps the pointer in sight as the settings
// window's sliders do, and hides it when the settings window's "SlideMouseHidden" asks for that.
// The pointer is read back from screenshots, which draw it. Values typed into its fields and its
// lock button are steps of the layer that Ctrl+Z takes back, and the pane follows the layer
// chosen in the timeline, read back from what the program paints. Where a tool or the X server
// is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <cstdio>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using namespace TestSupport;

// Pixels of b that differ from a in the square of 24 pixels at (x, y).
int changed(const QImage& a, const QImage& b, int x, int y)
{
    int count = 0;
    for (int py = y - 12; py < y + 12; ++py)
        for (int px = x - 12; px < x + 12; ++px)
            count += a.pixel(px, py) != b.pixel(px, py) ? 1 : 0;
    return count;
}

// Whether the pointer shows while the X slider of the layer pane is dragged down into the
// pane's empty lower part.
bool pointerShownWhileSliding(const QString& display, const std::string& settings)
{
    ScreenSession program(display,
        "[Window.layer.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=100\r\nw=260\r\nh=200\r\n" + settings,
        sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}));
    EXPECT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("レイヤー設定");
    EXPECT_FALSE(client.isNull());
    if (client.isNull())
        return false;
    // The first row under the title (style.conf: rows of 22 pixels, margins of 4) and a place
    // below the four rows.
    const int sliderX = client.right() - 40, sliderY = client.top() + 28 + 11;
    const int emptyX = client.left() + 40, emptyY = client.bottom() - 30;
    program.input({"mousemove", QString::number(sliderX), QString::number(sliderY)});
    const QImage before = program.shot();
    program.input({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        program.input({"mousemove", QString::number(sliderX + (emptyX - sliderX) * step / 4),
            QString::number(sliderY + (emptyY - sliderY) * step / 4)});
    const QImage during = program.shot();
    program.input({"mouseup", "1"});
    program.finish();
    EXPECT_FALSE(before.isNull() || during.isNull());
    return !before.isNull() && !during.isNull() && changed(before, during, emptyX, emptyY) > 8;
}

TEST(LayerSettingScreen, SlidingKeepsThePointerInSightUnlessTheSettingsWindowHidesIt)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    EXPECT_TRUE(pointerShownWhileSliding(server.display, "")) << "the pointer vanished while sliding";
    EXPECT_FALSE(pointerShownWhileSliding(server.display, "[Setting]\r\nSlideMouseHidden=1\r\n"));
}

// The section of the first layer in a saved project ("" when the layer keeps only defaults).
std::string firstLayer(std::string project)
{
    std::erase(project, '\r');
    const size_t at = project.find("\nlayer=0\n");
    if (at == std::string::npos)
        return "";
    return project.substr(at, project.find("\n[", at) - at);
}

// The pane floating beside the main window, the object settings hidden so that its row names
// are the only ones on the screen. Typed values: X and Y rounded half away from zero, the
// volume held to its range; Tab walks the fields. The lock from the title's button. Each is
// one step: Ctrl+Z takes the lock back first, then the volume. A click on another layer's
// line in the timeline shows that layer at once, name and values.
TEST(LayerSettingScreen, TypedValuesAndTheLockAreUndoableStepsAndThePaneFollowsTheChosenLayer)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display,
        sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}) + object(1, 2, 0, 29, {"図形", "標準描画"}),
        "[Window.setting]\r\nhide=1\r\n"
        "[Window.layer.setting]\r\nfloating=1\r\nhide=0\r\nx=1660\r\ny=100\r\nw=250\r\nh=200\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = mainWindowShown(server.display, program.run, "レイヤー設定");
    ASSERT_FALSE(client.isNull()) << "the layer settings window is not shown";
    const QString main = findWindow(server.display, "^p\\.tvp2");
    auto value = [&](const std::string& row, size_t from) {
        const std::optional<Row> at = rowOf(program.painted(), row, from);
        return at && at->value ? at->value->text : std::string("(" + row + " not painted)");
    };
    // Keys go to the main window, as after a click there.
    auto key = [&](const QString& k) {
        xdotool(server.display, {"windowactivate", "--sync", main});
        program.input({"key", k});
        program.settle();
    };
    auto saved = [&] {
        xdotool(server.display, {"windowactivate", "--sync", main});
        return firstLayer(program.save());
    };

    const std::optional<Row> x = rowOf(program.painted(), "X", 0);
    ASSERT_TRUE(x && x->value) << "no X row painted";
    program.clickAt(x->value->x + x->value->width / 2, x->value->centreY());
    for (const char* typed : {"12.5", "-12.5", "1500"}) {
        program.input({"type", "--", typed});
        program.input({"key", "Tab"});
    }
    program.settle();
    EXPECT_EQ(value("X", 0), "13");
    EXPECT_EQ(value("Y", 0), "-13");
    EXPECT_EQ(value("音量", 0), "1000.0");

    // The lock button at the title's right end (style.conf: rows of 22 pixels, the button
    // 18 wide, 2 from the edge).
    program.clickAt(client.right() - 10, client.top() + 11);
    std::string layer = saved();
    EXPECT_NE(layer.find("\nlock=1"), std::string::npos) << layer;
    EXPECT_NE(layer.find("\nx=13"), std::string::npos) << layer;
    EXPECT_NE(layer.find("\ny=-13"), std::string::npos) << layer;
    EXPECT_NE(layer.find("\nvolume=1000.000000"), std::string::npos) << layer;

    key("ctrl+z");
    key("ctrl+z");
    EXPECT_EQ(value("音量", 0), "100.0");
    layer = saved();
    EXPECT_EQ(layer.find("\nlock=1"), std::string::npos) << layer;
    EXPECT_EQ(layer.find("\nvolume="), std::string::npos) << layer;
    EXPECT_NE(layer.find("\nx=13"), std::string::npos) << layer;

    // Layer3's line, right of its header.
    std::optional<Painted> header;
    for (const Painted& p : program.painted())
        if (p.text == "Layer3" && p.x < client.left())
            header = p;
    ASSERT_TRUE(header) << "no Layer3 header painted";
    const size_t mark = program.painted().size();
    program.clickAt(header->x + header->width + 200, header->centreY());
    std::optional<Painted> title;
    for (const Painted& p : program.painted())
        if (p.text == "Layer3" && client.contains(p.x, p.y))
            title = p;
    EXPECT_TRUE(title) << "the pane's title does not name Layer3";
    EXPECT_EQ(value("X", mark), "0");
    EXPECT_EQ(value("Y", mark), "0");
    EXPECT_EQ(value("音量", mark), "100.0");
    program.finish();
}

// The settings window's option that a click moves a slider to the clicked place holds for the
// layer window's sliders too: a click left of the middle of X's bar sets X there at once (no
// field opens), well below zero, and the layer keeps it.
TEST(LayerSettingScreen, AClickMovesASliderToItsPlaceWhenTheSettingsWindowSaysSo)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display, sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}),
        "[Setting]\r\nSliderDirectMove=1\r\n[Window.setting]\r\nhide=1\r\n"
        "[Window.layer.setting]\r\nfloating=1\r\nhide=0\r\nx=1660\r\ny=100\r\nw=250\r\nh=200\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    ASSERT_FALSE(mainWindowShown(server.display, program.run, "レイヤー設定").isNull())
        << "the layer settings window is not shown";
    const std::optional<Row> x = rowOf(program.painted(), "X", 0);
    ASSERT_TRUE(x && x->value) << "no X row painted";
    // The value is drawn in the middle of the bar, which spans -10000 to 10000.
    const size_t mark = program.painted().size();
    program.clickAt(x->value->x + x->value->width / 2 - 30, x->value->centreY());
    const std::optional<Row> after = rowOf(program.painted(), "X", mark);
    ASSERT_TRUE(after && after->value) << "X was not painted again: the click did not move the slider";
    int shown = 0;
    EXPECT_TRUE(std::sscanf(after->value->text.c_str(), "%d", &shown) == 1 && shown < -1000)
        << "X shows " << after->value->text;
    xdotool(server.display, {"windowactivate", "--sync", findWindow(server.display, "^p\\.tvp2")});
    const std::string layer = firstLayer(program.save()) + "\n";
    EXPECT_NE(layer.find("\nx=" + std::to_string(shown) + "\n"), std::string::npos) << layer;
    program.finish();
}

} // namespace
