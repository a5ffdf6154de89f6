// Filters as a person meets them in the real program on an X server with a window manager,
// driven with xdotool and read back from what the program paints: the 座標 filter's handles
// on the preview, and the rows of filters whose items depend on each other in the settings
// window (エッジ抽出's two edge kinds, ディスプレイスメントマップ's strengths by 変形方法).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <cmath>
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

// The box of the pixels of one colour inside the window, or none.
QRect colourBox(const QImage& screen, const QRect& window, int r, int g, int b)
{
    QRect box;
    for (int y = window.top(); y <= window.bottom() && y < screen.height(); ++y)
        for (int x = window.left(); x <= window.right() && x < screen.width(); ++x)
            if (near(screen.pixel(x, y), r, g, b, 16))
                box |= QRect(x, y, 1, 1);
    return box;
}

// How many of twelve points round a circle (every 30 degrees) lie on something drawn since
// `before`: a pixel within two of the point that changed.
int ringDrawn(const QImage& before, const QImage& after, QPointF centre, double radius)
{
    int drawn = 0;
    for (int k = 0; k < 12; ++k) {
        const double a = k * M_PI / 6;
        const int px = int(std::lround(centre.x() + radius * std::cos(a)));
        const int py = int(std::lround(centre.y() + radius * std::sin(a)));
        bool changed = false;
        for (int dy = -2; dy <= 2 && !changed; ++dy)
            for (int dx = -2; dx <= 2 && !changed; ++dx) {
                const int x = px + dx, y = py + dy;
                changed = x >= 0 && y >= 0 && x < after.width() && y < after.height()
                    && after.pixel(x, y) != before.pixel(x, y);
            }
        drawn += changed;
    }
    return drawn;
}

// Whether something was drawn since `before` within two pixels of a point.
bool drawnNear(const QImage& before, const QImage& after, QPointF at)
{
    return ringDrawn(before, after, at, 0) > 0;
}

QPointF middle(const QRect& r) { return {(r.left() + r.right()) / 2.0, (r.top() + r.bottom()) / 2.0}; }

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

// A square that 座標 moves by (100, 50) has its handle, a circle of 36 pixels, round the
// square itself, and dragging the handle takes the square along with the cursor, though the
// square is turned and zoomed; a square that 座標 moves from X -150 to 150 shows, at its
// first frame, its end handle where it will be at its last frame and its path through that
// point.
TEST(FilterPaneScreen, TheMoveFiltersHandlesStandWhereItDrawsTheObject)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    ScreenSession program(server.display, "",
        sceneHeader(640, 360)
            + object(0, 0, 0, 299,
                {"図形\n図形の種類=四角形\nサイズ=20\n色=ff8040", "標準描画\nZ軸回転=30\n拡大率=200", "座標\nX=100\nY=50"})
            + object(1, 1, 0, 299,
                {"図形\n図形の種類=四角形\nサイズ=20\n色=40c0ff", "標準描画\nY=-100", "座標\nX=-150,150,直線移動,0"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect window = program.clientArea("^p\\.tvp2");
    ASSERT_FALSE(window.isNull());

    QImage before;
    QRect still, moving;
    ASSERT_TRUE(waitUntil([&] {
        before = program.shot();
        if (before.isNull())
            return false;
        still = colourBox(before, window, 0xff, 0x80, 0x40);
        moving = colourBox(before, window, 0x40, 0xc0, 0xff);
        return still.width() > 8 && moving.width() > 8;
    }, kScreenWaitMs)) << "the squares are not in the preview";
    // Frame pixels to screen pixels: the squares stand 250 frame pixels apart across.
    const QPointF a = middle(still), b = middle(moving);
    const double scale = (a.x() - b.x()) / 250.0;
    ASSERT_GT(scale, 0.3);

    // Focused by a double click, the still square gets its handle round itself.
    auto focus = [&](QPointF at) {
        program.input({"mousemove", QString::number(int(at.x())), QString::number(int(at.y()))});
        program.input({"click", "--repeat", "2", "1"}, 600);
        program.input({"mousemove", QString::number(window.right() - 5), QString::number(window.bottom() - 5)}, 800);
    };
    focus(a);
    QImage after;
    EXPECT_TRUE(waitUntil([&] {
        after = program.shot();
        return !after.isNull() && ringDrawn(before, after, a, 36) >= 10;
    }, kScreenWaitMs)) << "no handle round the square at " << a.x() << "," << a.y() << "; "
               << ringDrawn(before, after, a + QPointF(100, 50) * scale, 36) << " of 12 round the offset beyond it";

    // Dragged by (60, 30) from inside its circle, the square follows the cursor.
    const QPoint grab = (a + QPointF(25, 0)).toPoint();
    program.input({"mousemove", QString::number(grab.x()), QString::number(grab.y())});
    program.input({"mousedown", "1"});
    program.input({"mousemove", QString::number(grab.x() + 30), QString::number(grab.y() + 15)});
    program.input({"mousemove", QString::number(grab.x() + 60), QString::number(grab.y() + 30)});
    program.input({"mouseup", "1"}, 400);
    program.input({"mousemove", QString::number(window.right() - 5), QString::number(window.bottom() - 5)});
    QPointF dragged;
    EXPECT_TRUE(waitUntil([&] {
        const QImage s = program.shot();
        dragged = s.isNull() ? QPointF() : middle(colourBox(s, window, 0xff, 0x80, 0x40));
        return std::abs(dragged.x() - a.x() - 60) <= 1.5 && std::abs(dragged.y() - a.y() - 30) <= 1.5;
    }, kScreenWaitMs)) << "the square moved by " << dragged.x() - a.x() << ", " << dragged.y() - a.y();
    before = program.shot();

    // The moving square at its first frame: its end handle at X 150, 300 frame pixels to
    // its right, and its path passing half way there.
    focus(b);
    const QPointF end = b + QPointF(300 * scale, 0);
    const QPointF halfway = b + QPointF(150 * scale, 0);
    EXPECT_TRUE(waitUntil([&] {
        after = program.shot();
        return !after.isNull() && ringDrawn(before, after, end, 36) >= 10
            && drawnNear(before, after, halfway);
    }, kScreenWaitMs)) << "end handle: " << ringDrawn(before, after, end, 36) << " of 12; path: "
               << drawnNear(before, after, halfway) << "; a handle round the half way point: "
               << ringDrawn(before, after, halfway, 36) << " of 12";

    // The drag went into 座標's offset, in frame pixels; the output's position is as it was.
    const std::string saved = program.finish();
    auto number = [&](const std::string& key) {
        const std::string text = ScreenSession::value(saved, "0.2", key);
        return text.empty() ? std::nan("") : std::stod(text);
    };
    EXPECT_NEAR(number("X"), 100 + 60 / scale, 2 / scale) << saved;
    EXPECT_NEAR(number("Y"), 50 + 30 / scale, 2 / scale) << saved;
    EXPECT_EQ(ScreenSession::value(saved, "0.1", "X"), "0.00");
    EXPECT_EQ(ScreenSession::value(saved, "0.1", "Y"), "0.00");
}

// エッジ抽出: ticking 透明度エッジを抽出 unticks 輝度エッジを抽出, as the pane draws them
// and the project keeps them. ディスプレイスメントマップ: the strengths of the modes not
// chosen in 変形方法 stay in their rows, greyed; choosing another mode greys the others.
// シーンチェンジ, clicked on the timeline: the items its 種類 does not read stay greyed, and
// choosing another 種類 greys others. 並行光源(カメラ制御): unticking 影を付ける greys 影の範囲.
TEST(FilterPaneScreen, DependentRowsOfFiltersFollowTheItemsTheyDependOn)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    // The figure's own block folded, so that both filters' rows fit the pane.
    std::string figure = object(0, 0, 0, 299, {"図形\ndisplay.hide=1", "標準描画", "エッジ抽出", "ディスプレイスメントマップ"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    const std::string controls = object(1, 1, 0, 299, {"シーンチェンジ"}) + object(2, 2, 0, 299, {"カメラ制御"})
        + object(3, 3, 0, 299, {"並行光源(カメラ制御)"});
    PaintedRun program(server.display, sceneHeader(640, 360) + figure + controls,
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

    // Each row shows its name, greyed (the disabled text colour) unless it is live (the text
    // colour): the strengths by their mode, the scene change's items by its 種類. The names are
    // those drawn in the rows' name column, not the entries of a drop-down list that shares them.
    const std::vector<std::string> strengths = {"変形X", "変形Y", "拡大変形", "拡大縦横", "回転変形"};
    const int valueColumn = alphaEdges->x + 60;
    auto expectRowsLive = [&](const std::vector<std::string>& rows, const std::vector<std::string>& live,
                              size_t from) {
        const QImage s = screen();
        const std::vector<Painted> painted = program.painted();
        std::vector<Painted> names;
        for (size_t i = from; i < painted.size(); ++i)
            if (painted[i].x < valueColumn)
                names.push_back(painted[i]);
        for (const std::string& name : rows) {
            const std::optional<Painted> row = lastPainted(names, name);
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
    auto expectLive = [&](const std::vector<std::string>& live) { expectRowsLive(strengths, live, 0); };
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
    EXPECT_EQ(ScreenSession::value(program.save(), "0.3", "変形方法"), "拡大変形");

    // The timeline's layer names place its rows: the objects start at the left of the area.
    auto clickObject = [&](const std::string& layer) {
        const std::optional<Row> header = rowOf(program.painted(), layer, 0);
        EXPECT_TRUE(header.has_value()) << layer;
        const size_t mark = program.painted().size();
        if (header)
            program.clickAt(header->name.x + 160, header->name.centreY());
        return mark;
    };
    // クロスフェード reads none of them; スライス (the third choice after it) 反転, 分割数 and
    // 縦方向. A notch in the open list chooses, and the pane builds its rows again.
    const std::vector<std::string> sceneChangeRows = {"角度", "分割数", "ぼかし", "縦方向", "反転", "縦横比固定"};
    size_t mark = clickObject("Layer2");
    const std::optional<Row> kind = rowOf(program.painted(), "種類", mark);
    ASSERT_TRUE(kind && kind->value);
    EXPECT_EQ(kind->value->text, "クロスフェード");
    expectRowsLive(sceneChangeRows, {}, mark);
    // The list stays open on the rebuilt row under the resting pointer: three notches, three
    // choices.
    program.clickAt(kind->value->x + 4, kind->value->centreY());
    for (int i = 0; i < 3; ++i) {
        program.input({"click", "5"});
        program.settle();
    }
    program.input({"key", "Escape"});
    program.settle();
    const std::optional<Row> chosen = rowOf(program.painted(), "種類", mark);
    ASSERT_TRUE(chosen && chosen->value);
    EXPECT_EQ(chosen->value->text, "スライス");
    expectRowsLive(sceneChangeRows, {"分割数", "縦方向", "反転"}, mark);

    mark = clickObject("Layer4");
    const std::optional<Row> shadow = rowOf(program.painted(), "影を付ける", mark);
    ASSERT_TRUE(shadow.has_value());
    expectRowsLive({"影の範囲"}, {"影の範囲"}, mark);
    program.clickAt(shadow->name.x + 4, shadow->name.centreY());
    expectRowsLive({"影の範囲"}, {}, mark);
    const std::string saved2 = program.finish();
    EXPECT_EQ(ScreenSession::value(saved2, "1.0", "種類"), "スライス");
    EXPECT_EQ(ScreenSession::value(saved2, "3.0", "影を付ける"), "0");
}
