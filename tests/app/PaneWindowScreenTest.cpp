// Panes leaving the main window and coming back, in the real program on an X server under a
// window manager, driven with xdotool as a person's mouse and keys: every pane that may float
// becomes a window of its own from its right-click window menu (and the panes with a title
// strip also from their title icon), the window shows the pane while the main window fills
// the place it left, and the pane docks again from the floating window's own menu. The
// colour window's menu is reached from its empty area and from its palette, and the Display
// menu still reaches a pane that was rebuilt as a window. Drags on the colour circle set the
// focused object's colour, each drag one undo step. A click that only brings the
// program back from another program acts only where it lands on something else than the
// control pressed last. Skipped where Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// Where a floating pane is moved to: beside the main window, which is at the top left,
// 1100 x 700.
const QPoint kAside(1130, 30);

// The panes that start hidden, shown docked at their default places.
const std::string kToolPanes = "[Window.setting.color]\r\nhide=0\r\n[Window.setting.time]\r\nhide=0\r\n"
                               "[Window.setting.text]\r\nhide=0\r\n[Window.layer.setting]\r\nhide=0\r\n";

std::string greenCircle()
{
    return sceneHeader(640, 360) + object(0, 0, 0, 99, {"図形\n色=00ff00", "標準描画"});
}

QRect boxOf(const Painted& p) { return QRect(p.x, p.y, p.width, p.height); }

// Something is drawn in the box: not all of it one colour.
bool drawnIn(const QImage& screen, const QRect& box)
{
    if (screen.isNull() || box.isEmpty())
        return false;
    const QRgb first = screen.pixel(box.topLeft());
    int other = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height()
                && !near(screen.pixel(x, y), qRed(first), qGreen(first), qBlue(first), 40))
                ++other;
    return other >= 5;
}

class PaneRun {
public:
    // answers: the automation answers of the dialogs the run opens (a JSON array), or empty.
    PaneRun(const QString& display, const std::string& settings, const std::string& project = greenCircle(),
        const std::string& answers = {})
        : display(display)
    {
        if (!answers.empty()) {
            run.writeFile(run.root / "answers.json", answers);
            run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
        }
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile().string()));
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1100\r\nh=700\r\n[Edit]\r\nEditResume=1\r\n"
                + settings);
        // The status bar repeats the time counter's text; these runs find the counter and the
        // ruler by their texts, so the bar shows nothing here.
        run.writeFile(run.dataFolder() / "style.conf", "[Format]\r\nFooterLeft=\r\nFooterRight=\r\n");
        run.writeFile(run.root / "p.tvp2", project);
        run.start({QString::fromStdString((run.root / "p.tvp2").string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 60000)
            && !(main = settledArea("^p\\.tvp2$")).isNull();
    }
    ~PaneRun() { printCommandLog(run); }

    fs::path paintedFile() const { return run.root / "painted.txt"; }
    std::vector<Painted> painted() const { return readPainted(paintedFile()); }
    size_t paintedCount() const { return painted().size(); }

    // Sends the input and returns once the program has handled it.
    void input(const QStringList& args)
    {
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    void moveTo(QPoint at) { input({"mousemove", QString::number(at.x()), QString::number(at.y())}); }
    void clickAt(QPoint at, int button = 1)
    {
        moveTo(at);
        input({"click", QString::number(button)});
    }
    QImage shot()
    {
        const fs::path png = run.root / "screen.png";
        return shoot(display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
    }

    // The client area of the window with this title once the window manager has put it in
    // its place (the same on two looks in a row); null when there is no such window.
    QRect settledArea(const QString& title, int timeoutMs = 20000)
    {
        QRect last, now;
        waitUntil([&] {
            last = now;
            now = clientArea(display, title);
            return !now.isNull() && now == last;
        }, timeoutMs, 400);
        return now == last ? now : QRect();
    }
    bool gone(const QString& title)
    {
        return waitUntil([&] { return findWindow(display, title).isEmpty(); });
    }

    // The last drawing after `from` of a text holding `text` inside the area; waits for it.
    std::optional<Painted> drawnInside(const std::string& text, size_t from, const QRect& area,
        const std::function<bool(const Painted&)>& also = {})
    {
        std::optional<Painted> found;
        waitUntil([&] {
            const std::vector<Painted> all = painted();
            for (size_t i = from; i < all.size(); ++i)
                if (all[i].text.find(text) != std::string::npos && area.contains(boxOf(all[i]))
                    && (!also || also(all[i])))
                    found = all[i];
            return found.has_value();
        });
        return found;
    }

    // A click that opens a popup menu at a point; waits until the menu shows (pale pixels
    // where the screen was not pale).
    void openMenu(QPoint at, int button)
    {
        const QImage before = shot();
        clickAt(at, button);
        auto menuShown = [&](const QImage& now) {
            int pale = 0;
            for (int y = std::max(0, at.y() - 450); y < std::min(now.height(), at.y() + 450); y += 3)
                for (int x = std::max(0, at.x() - 450); x < std::min(now.width(), at.x() + 450); x += 3)
                    pale += near(now.pixel(x, y), 250, 250, 250, 8) && !near(before.pixel(x, y), 250, 250, 250, 8);
            return pale > 120;
        };
        ASSERT_TRUE(waitUntil([&] { return menuShown(shot()); })) << "no menu at " << at.x() << "," << at.y();
    }
    // The menu's keyboard taken with one Up (on the last entry: the window arrangement of a
    // pane's menu), then the keys.
    void menuKeys(QPoint at, int button, const QStringList& keys)
    {
        ASSERT_NO_FATAL_FAILURE(openMenu(at, button));
        input({"key", "Up"});
        ASSERT_TRUE(waitUntil([&] { return menuHighlightNear(shot(), at.x(), at.y()); }))
            << "the menu did not take the keyboard";
        for (const QString& key : keys)
            input({"key", key});
    }

    QString display;
    ProgramRun run;
    bool started = false;
    QRect main;
};

// A pane, the text it draws that tells where it is docked and where it floats, and the
// offset from that text's centre to a place whose right click opens the pane's window menu.
struct PaneCase {
    const char* title;
    const char* dockedMark;
    const char* floatingMark;
    QPoint offset;
};

QString windowTitle(const PaneCase& pane) { return QString("^%1$").arg(QString::fromUtf8(pane.title)); }

// A pane's window, moved aside, and where its text shows in it.
struct Floating {
    QRect area;
    QPoint mark;
};

class PaneWindowScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(server))
            return; // the failure says why
    }

    // The pane's text as the main window shows it: the time counter (not the ruler's times)
    // for the preview.
    std::optional<Painted> docked(PaneRun& program, const PaneCase& pane, size_t from)
    {
        return program.drawnInside(pane.dockedMark, from, program.main,
            [](const Painted& p) { return p.text != "00:00:00.00" || p.height > 20; });
    }

    // The floating window of a pane appears with the pane in it; moved aside by the window
    // manager as a person would drag it, the place the pane left in the main window shows
    // something else. Null area when it did not float.
    Floating expectFloating(PaneRun& program, const PaneCase& pane, const QImage& before, const QRect& mark,
        size_t from)
    {
        const QRect first = program.settledArea(windowTitle(pane));
        EXPECT_FALSE(first.isNull()) << pane.title << ": no window of its own";
        if (first.isNull())
            return {};
        const std::optional<Painted> text = program.drawnInside(pane.floatingMark, from, first);
        EXPECT_TRUE(text) << pane.title << ": nothing drawn in its window";
        if (!text)
            return {};
        const QString id = findWindow(program.display, windowTitle(pane));
        program.input({"windowmove", id, QString::number(kAside.x()), QString::number(kAside.y())});
        Floating f;
        EXPECT_TRUE(waitUntil([&] {
            f.area = program.settledArea(windowTitle(pane), 3000);
            return !f.area.isNull() && (f.area.topLeft() - kAside).manhattanLength() < 80;
        })) << pane.title << ": the window did not move aside";
        f.mark = boxOf(*text).center() - first.topLeft() + f.area.topLeft();
        EXPECT_TRUE(waitUntil([&] {
            const QImage s = program.shot();
            return drawnIn(s, QRect(f.mark, QSize(1, 1)).adjusted(-20, -8, 20, 8)) && s.copy(mark) != before.copy(mark);
        })) << pane.title << ": its window is blank, or its old place in the main window still shows it";
        return f;
    }

    // Docked again: the window goes, the pane is drawn in the main window again.
    void expectDocked(PaneRun& program, const PaneCase& pane, size_t from)
    {
        EXPECT_TRUE(program.gone(windowTitle(pane))) << pane.title << ": the window stayed";
        const std::optional<Painted> back = docked(program, pane, from);
        ASSERT_TRUE(back) << pane.title << ": not drawn in the main window again";
        EXPECT_TRUE(waitUntil([&] { return drawnIn(program.shot(), boxOf(*back)); }))
            << pane.title << ": not shown in the main window again";
    }

    // The colour window's title strip runs its click where it is pressed and released in
    // place (with nothing focused, a tip says what to do); dragged, the strip moves the
    // floating window along with the pointer. How far the window went.
    QPoint expectTitleClickAndMove(PaneRun& program, const PaneCase& pane, const Floating& f)
    {
        const QRect screen(0, 0, 1920, 1080);
        const std::string tip = "設定対象のオブジェクトをフォーカスすると表示されます";
        const QPoint strip(f.mark.x() + 60, f.mark.y());
        const size_t from = program.paintedCount();
        program.clickAt(strip);
        EXPECT_TRUE(program.drawnInside(tip, from, screen)) << "a click on the title did nothing";
        program.moveTo(strip);
        program.input({"mousedown", "1"});
        for (int step = 1; step <= 6; ++step)
            program.moveTo(strip + QPoint(60, 40) * step / 6);
        program.input({"mouseup", "1"});
        // The window manager takes the drag over once the pointer moved; the window follows
        // the rest of the way, down and to the right.
        QPoint moved;
        EXPECT_TRUE(waitUntil([&] {
            const QRect now = program.settledArea(windowTitle(pane), 3000);
            moved = now.topLeft() - f.area.topLeft();
            return !now.isNull() && moved.x() >= 30 && moved.x() <= 60 && moved.y() >= 20 && moved.y() <= 40;
        })) << "the drag did not move the window: it went by " << moved.x() << "," << moved.y();
        return moved;
    }

    TestSupport::XServer server;
};

// Each pane without a title strip, from a right click on it: ウィンドウ配置 (the last entry)
// > ウィンドウを分離 (third from the end), then back from the same menu in its window:
// ウィンドウ配置 > ウィンドウを統合 (second from the end).
TEST_F(PaneWindowScreen, EveryPaneFloatsFromItsWindowMenuAndDocksAgain)
{
    PaneRun program(server.display, "[Window.log]\r\nhide=0\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const PaneCase panes[] = {
        {"シーンリスト", "シーンリスト", "Root", {0, 0}},
        {"オブジェクトリスト", "オブジェクトリスト", "円", {0, 0}},
        {"オブジェクト設定", "--:--.-- / --:--.--", "--:--.-- / --:--.--", {0, 0}},
        // The log's last lines: the program logs each input the test waits on.
        {"ログ表示", "ログ", "input sync.", {0, 0}},
        {"レイヤー編集", "Layer1", "Layer1", {0, 0}},
        // The transport bar's time counter; above it, the picture.
        {"プレビュー編集", "00:00:00.00", "00:00:00.00", {100, -120}},
    };
    for (const PaneCase& pane : panes) {
        SCOPED_TRACE(pane.title);
        const std::optional<Painted> mark = docked(program, pane, 0);
        ASSERT_TRUE(mark) << "not docked";
        const QImage before = program.shot();
        size_t from = program.paintedCount();
        ASSERT_NO_FATAL_FAILURE(program.menuKeys(boxOf(*mark).center() + pane.offset, 3,
            {"Right", "Up", "Up", "Up", "Return"}));
        const Floating f = expectFloating(program, pane, before, boxOf(*mark), from);
        ASSERT_FALSE(f.area.isNull());
        from = program.paintedCount();
        ASSERT_NO_FATAL_FAILURE(program.menuKeys(f.mark + pane.offset, 3, {"Right", "Up", "Up", "Return"}));
        expectDocked(program, pane, from);
    }
    program.run.terminate();
    EXPECT_FALSE(program.run.crashed());
}

// The panes with a title strip: a right click on the strip opens the window menu; from their
// title icon: 個別ウィンドウ, the one entry of its menu; back from the icon of the floating
// window, whose window menu opens below it:
// ウィンドウを統合 (the first of its three entries). The layer settings' title is the layer's
// name, drawn right of the timeline's layer header of the same name. The floating colour
// window's title runs its click when pressed and released in place, and moves the window
// when dragged.
TEST_F(PaneWindowScreen, EveryPaneWithATitleStripFloatsFromItsTitleIconAndDocksAgain)
{
    PaneRun program(server.display, kToolPanes,
        sceneHeader(640, 360) + "[layer.0]\nlayer=0\nname=前景\n" + object(0, 0, 0, 99, {"図形", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const PaneCase panes[] = {
        {"色設定", "色設定", "色設定", {0, 0}},
        {"時間制御編集", "時間制御", "時間制御", {0, 0}},
        {"テキスト編集", "テキスト編集", "テキスト編集", {0, 0}},
        {"レイヤー設定", "前景", "前景", {0, 0}},
    };
    // The icon: 18 pixels square, 2 pixels into the strip, left of the title text.
    const QPoint toIcon(-13, 0);
    for (const PaneCase& pane : panes) {
        SCOPED_TRACE(pane.title);
        std::optional<Painted> mark;
        ASSERT_TRUE(waitUntil([&] {
            mark.reset();
            for (const Painted& p : program.painted())
                if (p.text == pane.dockedMark && program.main.contains(boxOf(p)) && (!mark || p.x >= mark->x))
                    mark = p;
            return mark.has_value();
        })) << "not docked";
        // A right click on the strip right of the title opens the pane's window menu.
        ASSERT_NO_FATAL_FAILURE(program.openMenu(QPoint(mark->x + mark->width + 20, mark->centreY()), 3));
        program.input({"key", "Escape"});
        const QImage before = program.shot();
        size_t from = program.paintedCount();
        ASSERT_NO_FATAL_FAILURE(program.menuKeys(QPoint(mark->x, mark->centreY()) + toIcon, 1, {"Return"}));
        const Floating f = expectFloating(program, pane, before, boxOf(*mark), from);
        ASSERT_FALSE(f.area.isNull());
        // Where the window went since it moved aside.
        QPoint moved(0, 0);
        if (std::string(pane.title) == "色設定")
            ASSERT_NO_FATAL_FAILURE(moved = expectTitleClickAndMove(program, pane, f));
        from = program.paintedCount();
        const QPoint icon = QPoint(f.mark.x() - mark->width / 2 + toIcon.x(), f.mark.y()) + moved;
        ASSERT_NO_FATAL_FAILURE(program.menuKeys(icon, 1, {"Up", "Up", "Return"}));
        expectDocked(program, pane, from);
    }
    program.run.terminate();
    EXPECT_FALSE(program.run.crashed());
}

// The colour window's title as the main window draws it, and the area below its value rows as
// far as the main window's right edge and the footer; none while they are not drawn.
struct ColourWindowPlace {
    Painted title;
    QRect below;
};

std::optional<ColourWindowPlace> colourWindowPlace(PaneRun& program)
{
    const std::optional<Painted> title = program.drawnInside("色設定", 0, program.main);
    if (!title)
        return std::nullopt;
    const std::optional<Painted> blue = program.drawnInside("B", 0, program.main,
        [&](const Painted& p) { return p.x > title->x - 30; });
    if (!blue)
        return std::nullopt;
    return ColourWindowPlace{*title, QRect(title->x - 30, blue->y + blue->height + 8,
        program.main.right() - title->x + 30, program.main.bottom() - 30 - blue->y - blue->height)};
}

// The middle one of the topmost strongly coloured pixels of an area: the top of the colour
// circle's ring, below the value rows (the palette's first row is greys).
std::optional<QRgb> ringTop(const QImage& screen, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::vector<QRgb> row;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = screen.pixel(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 200 && c.hsvSaturation() > 200)
                row.push_back(c.rgb());
        }
        if (!row.empty())
            return row[row.size() / 2];
    }
    return std::nullopt;
}

// The colour window docked at the lower right. A right click on its title strip opens its
// window menu: オプション > カラーサークルの基準角度 turns the ring (0: red at the top in place
// of yellow). From the palette, a right click on a cell, Escape and a right click where the
// pointer still is opens the same menu: ウィンドウ配置 > ウィンドウを分離 makes it a window at
// once, and 表示 > 色設定 then hides and shows that window, the program going on.
TEST_F(PaneWindowScreen, TheColourWindowsMenuIsReachedFromItsTitleAndFromItsPalette)
{
    PaneRun program(server.display, "[Window.setting.color]\r\nhide=0\r\n", greenCircle(),
        R"([{"dialog": "カラーサークルの基準角度", "rows": {"基準角度": "0"}}])");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const PaneCase pane{"色設定", "色設定", "色設定", {0, 0}};
    const std::optional<ColourWindowPlace> place = colourWindowPlace(program);
    ASSERT_TRUE(place) << "the colour window is not drawn";
    const Painted* title = &place->title;
    const QRect below = place->below;
    auto redTop = [&] {
        const std::optional<QRgb> top = ringTop(program.shot(), below);
        return top && qRed(*top) > 200 && qGreen(*top) < 90 && qBlue(*top) < 90;
    };
    const std::optional<QRgb> yellow = ringTop(program.shot(), below);
    ASSERT_TRUE(yellow) << "no colour circle below the value rows";
    EXPECT_TRUE(qRed(*yellow) > 200 && qGreen(*yellow) > 200 && qBlue(*yellow) < 90) << "not yellow at the top";

    // Up: ウィンドウ配置; Up: オプション; Right: its only entry.
    ASSERT_NO_FATAL_FAILURE(program.menuKeys(QPoint(title->x + title->width + 60, title->centreY()), 3,
        {"Up", "Right", "Return"}));
    EXPECT_TRUE(waitUntil(redTop)) << "the ring did not turn to the new angle";

    // A red cell of the palette's second row, right of the ring.
    const QImage s = program.shot();
    QPoint cell;
    for (int y = below.top(); y < below.bottom() && cell.isNull(); ++y)
        for (int x = below.right(); x > below.left() + below.width() / 2 && cell.isNull(); --x) {
            const QColor c = s.pixel(x, y);
            if (c.red() > 150 && c.green() < 60 && c.blue() < 60)
                cell = QPoint(x - 4, y + 3);
        }
    ASSERT_FALSE(cell.isNull()) << "no palette";
    ASSERT_NO_FATAL_FAILURE(program.openMenu(cell, 3));
    program.input({"key", "Escape"});
    const QImage before = program.shot();
    const size_t from = program.paintedCount();
    ASSERT_NO_FATAL_FAILURE(program.menuKeys(cell, 3, {"Right", "Up", "Up", "Up", "Return"}));
    const Floating f = expectFloating(program, pane, before, boxOf(*title), from);
    ASSERT_FALSE(f.area.isNull());

    // 表示 (the menu bar's third entry) > 色設定, the fourth pane listed: hidden, then shown.
    const QPoint display = program.main.topLeft() + QPoint(120, 10);
    for (bool shown : {false, true}) {
        program.clickAt(display);
        program.input({"key", "Down"});
        for (int i = 1; i < 4; ++i)
            program.input({"key", "Down"});
        program.input({"key", "Return"});
        if (shown)
            EXPECT_FALSE(program.settledArea(windowTitle(pane)).isNull()) << "the window did not come back";
        else
            EXPECT_TRUE(program.gone(windowTitle(pane))) << "the window was not hidden";
    }
    program.run.terminate();
    EXPECT_FALSE(program.run.crashed()) << "the program ended with a fault";
}

// The colour window docked at the lower right takes the colour of the circle focused from the
// object list. A drag from the ring's right side round to its bottom turns the hue to 240
// (yellow at the top, hue growing clockwise); a drag from the middle of the square out past its
// lower right corner stops saturation and value at 100 and 0. The object's colour follows each
// move, and each drag is one undo step: Ctrl+Z takes back the square's, then the ring's.
TEST_F(PaneWindowScreen, DragsOnTheColourCircleSetHueThenSaturationAndValueEachAsOneUndoStep)
{
    PaneRun program(server.display, "[Window.setting.color]\r\nhide=0\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const std::optional<ColourWindowPlace> place = colourWindowPlace(program);
    ASSERT_TRUE(place) << "the colour window is not drawn";
    const QRect below = place->below;
    // The ring's top and bottom on the column through its middle: its centre and radius.
    const QImage screen = program.shot();
    auto coloured = [&](int x, int y) {
        const QColor c = screen.pixel(x, y);
        return std::max({c.red(), c.green(), c.blue()}) > 200 && c.hsvSaturation() > 200;
    };
    int top = -1, left = -1, right = -1;
    for (int y = below.top(); y <= below.bottom() && top < 0; ++y)
        for (int x = below.left(); x <= below.right(); ++x)
            if (coloured(x, y)) {
                top = y;
                left = left < 0 ? x : left;
                right = x;
            }
    ASSERT_GE(top, 0) << "no colour circle below the value rows";
    const int cx = (left + right) / 2;
    int bottom = top;
    for (int y = top; y <= below.bottom(); ++y)
        if (coloured(cx, y))
            bottom = y;
    const int cy = (top + bottom) / 2, radius = (bottom - top) / 2;
    ASSERT_GT(radius, 30) << "the circle is too small to drag on";
    // The ring is an eighth of the diameter wide: its middle lies a sixteenth in.
    const int ringMiddle = radius - radius / 8;

    // Near the square's upper right corner it shows the hue almost at full saturation and value.
    const QPoint hueCorner(cx + radius / 3, cy - radius / 3);
    QRgb seen = 0;
    auto cornerIs = [&](int red, int green, int blue) {
        return waitUntil([&] { return near(seen = program.shot().pixel(hueCorner), red, green, blue, 70); });
    };
    auto seenText = [&] {
        return "(" + std::to_string(qRed(seen)) + "," + std::to_string(qGreen(seen)) + "," + std::to_string(qBlue(seen))
            + ") at " + std::to_string(hueCorner.x()) + "," + std::to_string(hueCorner.y()) + " centre " + std::to_string(cx)
            + "," + std::to_string(cy) + " radius " + std::to_string(radius);
    };

    const size_t from = program.paintedCount();
    const std::optional<Painted> entry = program.drawnInside("円", 0, program.main);
    ASSERT_TRUE(entry);
    program.clickAt(boxOf(*entry).center());
    ASSERT_TRUE(program.drawnInside("[色]", from, program.main)) << "the colour window did not take the circle's colour";
    EXPECT_TRUE(cornerIs(0, 255, 0)) << "the square does not show the green hue" << seenText();
    const fs::path project = program.run.root / "p.tvp2";
    // The circle's colour in the saved project, "rrggbb".
    auto colour = [&] {
        const std::string text = saveWithCtrlS(program.display, program.run, project);
        const std::string key = "\n色=";
        const size_t at = text.find(key);
        return at == std::string::npos ? std::string("none") : text.substr(at + key.size(), 6);
    };
    auto drag = [&](QPoint a, QPoint b) {
        pressAndCarry(program, a, b);
        program.input({"mouseup", "1"});
    };
    drag(QPoint(cx + ringMiddle, cy), QPoint(cx, cy + ringMiddle));
    EXPECT_TRUE(cornerIs(0, 0, 255)) << "the square does not show the blue hue" << seenText();
    const std::string blueish = colour();
    // Hue about 240: no red, little green, full blue.
    EXPECT_TRUE(blueish.size() == 6 && blueish.starts_with("00") && blueish.ends_with("ff")
        && std::strtol(blueish.substr(2, 2).c_str(), nullptr, 16) < 0x30) << blueish;
    drag(QPoint(cx, cy), QPoint(cx + radius, cy + radius));
    EXPECT_EQ(colour(), "000000") << "saturation and value did not stop at 100 and 0";

    program.input({"key", "ctrl+z"});
    EXPECT_EQ(colour(), blueish) << "the square's drag was not one step";
    program.input({"key", "ctrl+z"});
    EXPECT_EQ(colour(), "00ff00") << "the ring's drag was not one step";
    EXPECT_TRUE(cornerIs(0, 255, 0)) << "the square did not go back to the green hue" << seenText();
    program.run.terminate();
    EXPECT_FALSE(program.run.crashed());
}

// The ruler clicked at frame 32 (00:00:01.06); a click into another program; the ruler clicked
// at frame 72: that click only brings the program back. The next, at frame 92, moves the
// frame. After another program again, a click on the object list's entry (not the control
// pressed last) selects the object at once: the object settings show its rows.
TEST_F(PaneWindowScreen, TheClickThatBringsTheProgramBackActsOnlyOffTheControlPressedLast)
{
    PaneRun program(server.display, "");
    ASSERT_TRUE(program.started) << program.run.standardError();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", server.display);
    other.setProcessEnvironment(env);
    other.start("xmessage", {"-geometry", "300x100+1300+100", "another program"});
    const QRect elsewhere = program.settledArea("^xmessage$");
    ASSERT_FALSE(elsewhere.isNull()) << "no other program's window";
    auto counter = [&](const Painted& p) { return p.height > 20; };
    const std::optional<Painted> ruler = program.drawnInside("00:00:00.00", 0, program.main,
        [](const Painted& p) { return p.height <= 20; });
    ASSERT_TRUE(ruler);
    auto rulerAt = [&](int frame) { return QPoint(ruler->x + frame, ruler->y + ruler->height / 2 + 2); };
    auto backFromElsewhere = [&] {
        program.clickAt(elsewhere.center());
        ASSERT_TRUE(waitUntil([&] {
            return xClient(server.display, "xdotool", {"getactivewindow", "getwindowname"}).trimmed() == "xmessage";
        })) << "the other program did not become active";
    };

    size_t from = program.paintedCount();
    program.clickAt(rulerAt(32));
    const std::optional<Painted> first = program.drawnInside("00:00:01.0", from, program.main, counter);
    ASSERT_TRUE(first);
    ASSERT_NO_FATAL_FAILURE(backFromElsewhere());
    from = program.paintedCount();
    program.clickAt(rulerAt(72));
    ASSERT_TRUE(waitUntil([&] {
        return xClient(server.display, "xdotool", {"getactivewindow", "getwindowname"}).trimmed() == "p.tvp2";
    })) << "the program did not become active";
    program.clickAt(rulerAt(92));
    const std::optional<Painted> moved = program.drawnInside("00:00:03.0", from, program.main, counter);
    ASSERT_TRUE(moved) << "the click after did not move the frame";
    for (const Painted& p : program.painted()) {
        if (counter(p) && program.main.contains(boxOf(p))) {
            EXPECT_EQ(p.text.find("00:00:02."), std::string::npos) << "the activating click moved the frame: " << p.text;
        }
    }

    ASSERT_NO_FATAL_FAILURE(backFromElsewhere());
    const std::optional<Painted> entry = program.drawnInside("円", 0, program.main);
    ASSERT_TRUE(entry);
    from = program.paintedCount();
    program.clickAt(boxOf(*entry).center());
    EXPECT_TRUE(program.drawnInside("図形", from, program.main)) << "the click on another control did nothing";
    other.kill();
    other.waitForFinished(5000);
    program.run.terminate();
}

} // namespace
