// Filters as a person meets them in the real program on an X server with a window manager,
// driven with xdotool and read back from what the program paints: the rows of filters whose
// items depend on each other in the settings window (エッジ抽出's two edge kinds,
// ディスプレイスメントマップ's strengths by 変形方法).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// Pixels near a colour inside a painted text's place.
int litIn(const QImage& screen, const Painted& p, int r, int g, int b)
{
    int lit = 0;
    for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x)
            lit += near(screen.pixel(x, y), r, g, b, 12) ? 1 : 0;
    return lit;
}

} // namespace

// エッジ抽出: ticking 透明度エッジを抽出 unticks 輝度エッジを抽出, as the pane draws them
// and the project keeps them. ディスプレイスメントマップ: the strengths of the modes not
// chosen in 変形方法 stay in their rows, greyed; choosing another mode greys the others.
TEST(FilterPaneScreen, DependentRowsOfFiltersFollowTheItemsTheyDependOn)
{
    XServer server;
    if (const std::string why = ScreenSession::unavailable(server); !why.empty())
        GTEST_SKIP() << why;
    // The figure's own block folded, so that both filters' rows fit the pane.
    std::string figure = object(0, 0, 0, 299, {"図形\ndisplay.hide=1", "標準描画", "エッジ抽出", "ディスプレイスメントマップ"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1200\r\ny=60\r\nw=600\r\nh=1000\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const fs::path png = program.run.root / "screen.png";
    auto screen = [&] {
        EXPECT_TRUE(shoot(program.display, png));
        return QImage(QString::fromStdString(png.string()));
    };
    auto last = [&](const std::string& name) { return lastPainted(program.painted(), name); };

    // A check's box lies left of its name, one row (24) and a margin (4) wide: ticked, its
    // mark is drawn in the text colour.
    auto ticked = [&](const std::string& name) {
        const std::optional<Painted> label = last(name);
        if (!label)
            return false;
        const QImage s = screen();
        Painted box{label->x - 28, label->y, 24, label->height, ""};
        return litIn(s, box, 0xe0, 0xe0, 0xe0) >= 6;
    };
    const std::optional<Painted> alphaEdges = last("透明度エッジを抽出");
    ASSERT_TRUE(alphaEdges && last("輝度エッジを抽出"));
    EXPECT_TRUE(ticked("輝度エッジを抽出"));
    EXPECT_FALSE(ticked("透明度エッジを抽出"));

    // The first click into the floating pane makes it the active window; the blank below the
    // rows takes it. Then a press on the name ticks 透明度エッジを抽出.
    int bottom = 0;
    for (const Painted& p : program.painted())
        if (client.contains(p.x, p.y))
            bottom = std::max(bottom, p.y + p.height);
    ASSERT_LT(bottom + 40, client.bottom());
    program.clickAt(alphaEdges->x, bottom + 30);
    program.clickAt(alphaEdges->x + 4, alphaEdges->centreY());
    EXPECT_TRUE(ticked("透明度エッジを抽出"));
    EXPECT_FALSE(ticked("輝度エッジを抽出")) << "both edge kinds ticked";
    const std::string saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.2", "透明度エッジを抽出"), "1");
    EXPECT_EQ(ScreenSession::value(saved, "0.2", "輝度エッジを抽出"), "0");

    // Each strength row shows its name, greyed (the disabled text colour) unless its mode is
    // the chosen one (the text colour).
    const char* const strengths[] = {"変形X", "変形Y", "拡大変形", "拡大縦横", "回転変形"};
    auto expectLive = [&](const std::vector<std::string>& live) {
        const QImage s = screen();
        for (const char* name : strengths) {
            const std::optional<Painted> row = last(name);
            if (!row) {
                ADD_FAILURE() << name << " has no row";
                continue;
            }
            const bool on = std::find(live.begin(), live.end(), name) != live.end();
            EXPECT_EQ(litIn(s, *row, 0xe0, 0xe0, 0xe0) >= 3, on) << name;
            if (!on) {
                EXPECT_GE(litIn(s, *row, 0x7a, 0x7a, 0x7a), 3) << name << " is not drawn greyed";
            }
        }
    };
    expectLive({"変形X", "変形Y"});

    // 変形方法's list opened from its button and one wheel notch down: 拡大変形.
    const std::optional<Row> mode = rowOf(program.painted(), "変形方法", 0);
    ASSERT_TRUE(mode && mode->value);
    EXPECT_EQ(mode->value->text, "移動変形");
    program.clickAt(mode->value->x + 4, mode->value->centreY());
    program.input({"click", "5"});
    program.settle();
    program.input({"key", "Escape"});
    program.settle();
    expectLive({"拡大変形", "拡大縦横"});
    EXPECT_EQ(ScreenSession::value(program.finish(), "0.3", "変形方法"), "拡大変形");
}
