// The settings window as a person sees it: the real program on an X server with a window
// manager, driven with xdotool. What the rows show is read from what they paint (the texts
// the controls draw, with their places on the screen, and the screen's pixels there), never
// from the items, so a row that draws something else than its item holds is caught.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

std::string focusedFigure()
{
    std::string text = object(0, 0, 0, 299, {"図形", "標準描画\nX=200.00\nY=-150.00\n拡大率=73.000", "ぼかし\n範囲=21"});
    return text;
}


// A figure (the given one, else the default) masked by a circle, the focused object.
std::string focusedMaskFigure(const std::string& figureRows = {})
{
    std::string figure = object(0, 0, 0, 299, {"図形" + figureRows, "標準描画", "マスク\nマスクの種類=円"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    return figure;
}

// The settings pane as a separate window, tall enough for every row of a block.
const char* const kFloatingSettingPane = "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1200\r\ny=60\r\nw=600\r\nh=1000\r\n";

// The lowest edge of what was drawn in the client area: the blank below it takes a click.
int bottomOfRows(const PaintedRun& program, const QRect& client)
{
    int bottom = 0;
    for (const Painted& p : program.painted())
        if (client.contains(p.x, p.y))
            bottom = std::max(bottom, p.y + p.height);
    return bottom;
}

} // namespace

TEST(SettingRowsScreen, RowsShowTheirNamesAndStoredValuesAndADragMovesFromThem)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    const std::string project = sceneHeader(640, 360) + focusedFigure()
        + object(1, 1, 0, 299, {"音声ファイル", "音声再生\n音量=50.00"});
    PaintedRun program(display, project);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path png = program.run.root / "screen.png";

    // The timeline's layer names place its rows: the objects start at the left of the area.
    auto layer = [&](const std::string& name) {
        const std::optional<Row> row = rowOf(program.painted(), name, 0);
        EXPECT_TRUE(row.has_value()) << name;
        return row ? row->name : Painted{};
    };
    const Painted layer1 = layer("Layer1"), layer2 = layer("Layer2");
    const int objectX = layer1.x + 160;

    // 1. The figure clicked on the timeline: every row names its item and shows its value.
    size_t mark = program.painted().size();
    program.clickAt(objectX, layer1.centreY());
    EXPECT_EQ(shown(program, "X", mark, png), "200.00");
    EXPECT_EQ(shown(program, "Y", mark, png), "-150.00");
    EXPECT_EQ(shown(program, "拡大率", mark, png), "73.000");
    // The number group has no row of its own.
    const std::vector<Painted> drawn = program.painted();
    for (size_t i = mark; i < drawn.size(); ++i)
        EXPECT_NE(drawn[i].text, "Group");
    // The filter's block lies below the pane's bottom: the wheel brings it up, and back.
    const Painted name = rowOf(drawn, "X", mark)->name;
    auto wheel = [&](const char* button) {
        program.input({"mousemove", QString::number(name.x), QString::number(name.centreY())});
        for (int i = 0; i < 12; ++i)
            program.input({"click", button});
        program.settle();
    };
    mark = program.painted().size();
    wheel("5");
    EXPECT_EQ(shown(program, "範囲", mark, png), "21");
    wheel("4");

    // A filter added from the block's menu (its first entry, then the first filter): the
    // blocks are built again, and show the stored values still.
    {
        const std::optional<Row> title = rowOf(program.painted(), "図形 [標準描画]", 0);
        ASSERT_TRUE(title.has_value());
        mark = program.painted().size();
        program.input({"mousemove", QString::number(title->name.x + 4), QString::number(title->name.centreY())});
        program.input({"click", "3"});
        // The menu is open once the click is handled: the keys go to it.
        for (const char* key : {"Down", "Right", "Down", "Return"})
            program.input({"key", key});
        program.settle();
        EXPECT_EQ(shown(program, "X", mark, png), "200.00");
        EXPECT_EQ(shown(program, "拡大率", mark, png), "73.000");
    }

    // 2. A sound, whose block is shorter: nothing of the figure's rows stays below it.
    mark = program.painted().size();
    program.clickAt(objectX, layer2.centreY());
    {
        const std::vector<Painted> after = program.painted();
        const std::optional<Row> volume = rowOf(after, "音量", mark);
        ASSERT_TRUE(volume.has_value());
        EXPECT_EQ(shown(program, "音量", mark, png), "50.00");
        int bottom = 0;
        for (size_t i = mark; i < after.size(); ++i)
            if (after[i].x >= volume->name.x - 4 && after[i].x < volume->name.x + 300)
                bottom = std::max(bottom, after[i].y + after[i].height);
        ASSERT_TRUE(shoot(display, png));
        const QImage screen(QString::fromStdString(png.string()));
        // From a row below the last text (a check box's label is drawn as a picture) down.
        int stale = 0;
        for (int y = bottom + 40; y < bottom + 160; ++y)
            for (int x = volume->name.x; x < volume->name.x + 200; ++x)
                if (near(screen.pixel(x, y), 0xe0, 0xe0, 0xe0, 40))
                    ++stale;
        EXPECT_EQ(stale, 0) << "text of the earlier block stays below the last row";
    }

    // 3. The figure again: its own values, not the defaults.
    mark = program.painted().size();
    program.clickAt(objectX, layer1.centreY());
    EXPECT_EQ(shown(program, "X", mark, png), "200.00");

    // 4. A 10-pixel drag on X's value moves it from the stored 200 (one unit a pixel).
    const std::optional<Row> x = rowOf(program.painted(), "X", mark);
    ASSERT_TRUE(x && x->value);
    const QString y = QString::number(x->value->centreY());
    const int startX = x->value->x + x->value->width + 10;
    program.input({"mousemove", QString::number(startX), y});
    program.input({"mousedown", "1"});
    for (int dx = 2; dx <= 10; dx += 2)
        program.input({"mousemove", QString::number(startX + dx), y});
    program.input({"mouseup", "1"});
    program.settle();
    EXPECT_EQ(shown(program, "X", 0, png), "210.00");
    const std::string saved = program.finish();
    EXPECT_NE(saved.find("X=210.00"), std::string::npos) << saved;
    EXPECT_NE(saved.find("拡大率=73.000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[0.3]"), std::string::npos) << "the filter was not added: " << saved;
}
// A selection made with Ctrl held lasts while Ctrl is held, and while the control opened
// with it holds the keyboard: the colour typed into the hex entry reaches both objects.
// settings: where the settings pane is (docked when empty).
void colourTypedWithTwoObjectsSelected(const std::string& settings)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const std::string project = sceneHeader(640, 360) + object(0, 0, 0, 299, {"図形", "標準描画"})
        + object(1, 1, 0, 299, {"図形", "標準描画"});
    PaintedRun program(server.display, project, settings);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path png = program.run.root / "screen.png";
    const std::optional<Row> layer1 = rowOf(program.painted(), "Layer1", 0), layer2 = rowOf(program.painted(), "Layer2", 0);
    ASSERT_TRUE(layer1 && layer2);
    const int objectX = layer1->name.x + 160;
    program.clickAt(objectX, layer1->name.centreY());

    // Docked, the colour row lies below the pane's bottom: the wheel over the pane brings it up.
    const std::optional<Row> x = rowOf(program.painted(), "X", 0);
    ASSERT_TRUE(x.has_value());
    program.input({"mousemove", QString::number(x->name.x), QString::number(x->name.centreY())});
    for (int i = 0; i < 12; ++i)
        program.input({"click", "5"});
    program.settle();
    EXPECT_EQ(shown(program, "色", 0, png), "ffffff");
    const std::optional<Row> colour = rowOf(program.painted(), "色", 0);
    ASSERT_TRUE(colour && colour->value);

    // Ctrl held: both objects clicked (the main window is active again), then the hex entry,
    // which opens; Ctrl released.
    program.input({"keydown", "ctrl"});
    program.clickAt(objectX, layer1->name.centreY());
    program.clickAt(objectX, layer2->name.centreY());
    program.clickAt(colour->value->x + colour->value->width / 2, colour->value->centreY());
    program.input({"keyup", "ctrl"});
    program.input({"key", "ctrl+a", "BackSpace"});
    program.input({"type", "ff0000"});
    program.input({"key", "Return"});
    program.settle();
    EXPECT_EQ(shown(program, "色", 0, png), "ff0000");
    const std::string saved = program.finish();
    size_t count = 0;
    for (size_t at = saved.find("色=ff0000"); at != std::string::npos; at = saved.find("色=ff0000", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << saved;
}

TEST(SettingRowsScreen, AColourTypedWithTwoObjectsSelectedReachesBoth)
{
    colourTypedWithTwoObjectsSelected({});
}

// The pane floats beside the main window: the Ctrl+click into it is its first click while
// the main window is active.
TEST(SettingRowsScreen, AColourTypedIntoTheFloatingPaneWithTwoObjectsSelectedReachesBoth)
{
    colourTypedWithTwoObjectsSelected("[Window.setting]\r\nfloating=1\r\nx=1200\r\ny=60\r\nw=600\r\nh=900\r\n");
}

// The wheel over the settings pane's first row scrolls the rows below the bottom up.
void scrollDown(PaintedRun& program)
{
    const std::vector<Painted> painted = program.painted();
    // The first block's title ends with the output's name in brackets.
    const std::string output = "[標準描画]";
    std::optional<Painted> header;
    for (const Painted& p : painted)
        if (p.text.size() > output.size() && p.text.ends_with(output))
            header = p;
    ASSERT_TRUE(header.has_value());
    program.input({"mousemove", QString::number(header->x), QString::number(header->centreY() + 30)});
    for (int i = 0; i < 12; ++i)
        program.input({"click", "5"});
    program.settle();
}

// A text object's block is titled with the effect's name, not its text, and its four
// buttons (decoration, alignment, B, I) share one line from left to right. A toggle's caption
// is bright while it is on and dim while off, and follows a click.
TEST(SettingRowsScreen, ATextBlockNamesItsEffectAndItsButtonsShareOneLine)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string text = object(0, 0, 0, 299, {"テキスト\nテキスト=Hello\nB=1", "標準描画"});
    text.insert(text.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + text);
    ASSERT_TRUE(program.started) << program.run.standardError();
    std::vector<Painted> painted = program.painted();
    EXPECT_TRUE(lastPainted(painted, "テキスト [標準描画]").has_value());
    EXPECT_FALSE(lastPainted(painted, "Hello [標準描画]").has_value());
    scrollDown(program);
    painted = program.painted();
    const auto decoration = lastPainted(painted, "標準文字"), alignment = lastPainted(painted, "左寄せ[上]"),
               bold = lastPainted(painted, "B"), italic = lastPainted(painted, "I");
    ASSERT_TRUE(decoration && alignment && bold && italic);
    for (const Painted* p : {&*alignment, &*bold, &*italic})
        EXPECT_NEAR(p->centreY(), decoration->centreY(), 3) << p->text << " is not on the decoration's line";
    // Centred in spans of 0-0.4, 0.4-0.8, 0.8-0.9 and 0.9-1 of the line.
    auto centre = [](const Painted& p) { return p.x + p.width / 2; };
    const double unit = (centre(*italic) - centre(*decoration)) / 0.75;
    EXPECT_NEAR(centre(*alignment) - centre(*decoration), 0.4 * unit, 0.05 * unit);
    EXPECT_NEAR(centre(*bold) - centre(*decoration), 0.65 * unit, 0.05 * unit);

    // The brightest red of a caption's glyphs: the style's "Text" (e0) on, "TextDisable" (7a)
    // off; a thin stroke's edges come out below them.
    const fs::path png = program.run.root / "buttons.png";
    auto caption = [&](const Painted& p) {
        int best = -1;
        if (!shoot(program.display, png))
            return best;
        const QImage screen(QString::fromStdString(png.string()));
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = p.x; x < p.x + p.width; ++x)
                best = std::max(best, qRed(screen.pixel(x, y)));
        return best;
    };
    auto on = [](int red) { return red >= 0xa8 && red <= 0xec; };
    auto off = [](int red) { return red >= 0x50 && red <= 0x84; };
    EXPECT_TRUE(on(caption(*bold))) << "B is on: " << caption(*bold);
    EXPECT_TRUE(off(caption(*italic))) << "I is off: " << caption(*italic);
    program.clickAt(italic->x + italic->width / 2, italic->centreY());
    // Away from the buttons, so that no hover lights them.
    program.input({"mousemove", "5", "5"});
    EXPECT_TRUE(waitUntil([&] { return on(caption(*italic)); })) << "I stays dim after the click";
    EXPECT_TRUE(on(caption(*bold)));
    const std::string saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "I"), "1") << saved;
}

// The pick button right of a colour's hex entry: while picking the row asks for the click; a
// pick on a script colour that holds one empties it first, so a cancelled pick leaves it empty
// in one undo step; a pick on a colour item takes the clicked pixel.
TEST(SettingRowsScreen, AColourIsPickedFromTheScreenOrThePickCancelled)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 299, {"図形\n色=ffffff", "標準描画", "グラデーション\n開始色=ff8000"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure);
    ASSERT_TRUE(program.started) << program.run.standardError();

    // The gradation's block lies below the pane's bottom: the wheel brings it up.
    scrollDown(program);
    // The pick button lies between the hex entry and the swatch, the swatch before the
    // components: each a small button's width (20) and a margin (4) wide.
    auto pickButton = [&](const std::string& components) {
        const std::optional<Painted> c = lastPainted(program.painted(), components);
        EXPECT_TRUE(c.has_value()) << components;
        return c ? QPoint(c->x - 2 * 24 + 10, c->centreY()) : QPoint();
    };
    const QPoint startPick = pickButton("255,128,0"), colourPick = pickButton("255,255,255");
    ASSERT_FALSE(startPick.isNull());
    ASSERT_FALSE(colourPick.isNull());
    const std::optional<Row> start = rowOf(program.painted(), "開始色", 0);
    ASSERT_TRUE(start && start->value);
    EXPECT_EQ(start->value->text, "ff8000");

    // A pick started on the script colour and cancelled by a click on its own row.
    size_t mark = program.painted().size();
    program.clickAt(startPick.x(), startPick.y());
    EXPECT_TRUE(lastPainted(program.painted(), "マウスクリックで色を取得", mark).has_value());
    program.clickAt(start->name.x + 4, start->name.centreY());
    mark = program.painted().size();
    std::string saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.2", "開始色"), "") << saved;
    program.input({"key", "ctrl+z"});
    program.settle();
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.2", "開始色"), "ff8000") << "one undo step";

    // A pick on the figure's colour that clicks the gradation's swatch (right of its button).
    program.clickAt(colourPick.x(), colourPick.y());
    program.clickAt(startPick.x() + 24, startPick.y());
    saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "色"), "ff8000") << saved;
}

// The pane as a hidden tab of a group while the frame moves into another section: when its
// tab is clicked it shows the section of the current frame, and a typed value lands there.
TEST(SettingRowsScreen, APaneShownAgainShowsTheCurrentSection)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 99, {"図形", "標準描画\nX=11.00,222.00,333.00,直線移動,0"});
    figure.replace(figure.find("frame=0,99"), 10, "focus=1\nframe=0,50,99");
    const std::string place = "left=0.8\r\ntop=0.0\r\nright=1.0\r\nbottom=0.7\r\narea=1\r\n";
    PaintedRun program(server.display, sceneHeader(640, 360) + "cursor.frame=75\n" + figure,
        "[Window.object.list]\r\n" + place + "group=1\r\nhide=0\r\n[Window.setting]\r\n" + place + "group=2\r\nhide=1\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path png = program.run.root / "screen.png";
    // The object list's own label sits under the group's tabs: its tab on the left, the
    // settings' on the right.
    const std::optional<Painted> label = lastPainted(program.painted(), "オブジェクトリスト");
    ASSERT_TRUE(label.has_value());
    program.input({"key", "Home"});
    program.settle();
    size_t mark = program.painted().size();
    program.clickAt(label->x + 230, label->y - 20);
    EXPECT_EQ(shown(program, "X", mark, png), "11.00") << "the section of frame 0";
    const std::optional<Row> x = rowOf(program.painted(), "X", mark);
    ASSERT_TRUE(x && x->value);
    program.clickAt(x->value->x + x->value->width / 2, x->value->centreY());
    program.input({"key", "ctrl+a", "BackSpace"});
    program.input({"type", "500"});
    program.input({"key", "Return"});
    program.settle();
    const std::string saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.1", "X"), "500.00,222.00,333.00,直線移動,0") << saved;
}

// A check row: the box a row's height wide and the content's height high at the content's
// left (one margin into the row), the name one margin right of the box; a press on the name
// flips the check. The figure row's name opens the file dialog for SVG documents; one that
// does not read is refused with the error box and the figure stays as it was.
TEST(SettingRowsScreen, ACheckRowPlacesItsBoxAndNameAndTheNameFlipsItAndTheFigureRowRefusesABrokenSvg)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 299, {"図形", "標準描画"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    fs::path broken;
    PaintedRun program(server.display, sceneHeader(640, 360) + figure,
        "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1200\r\ny=60\r\nw=420\r\nh=800\r\n",
        [&broken](ProgramRun& run) {
            broken = run.root / "media" / "broken.svg";
            run.writeFile(broken, "<svg this is not");
            const fs::path answers = run.root / "answers.json";
            run.writeFile(answers, R"([{"dialog": "open", "path": ")" + broken.string() + R"("}])");
            run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString(answers.string()));
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const std::optional<Painted> name = lastPainted(program.painted(), "角を丸くする");
    ASSERT_TRUE(name.has_value());
    const fs::path png = program.run.root / "screen.png";
    ASSERT_TRUE(shoot(program.display, png));
    const QImage screen(QString::fromStdString(png.string()));
    // The box's frame, in the border colour, on the name's line and down the box's left.
    auto border = [&](int x, int y) { return near(screen.pixel(x, y), 0x4a, 0x4a, 0x4a, 6); };
    int boxLeft = -1, boxRight = -1;
    for (int x = name->x - 1; x > name->x - 60; --x)
        if (border(x, name->centreY())) {
            boxLeft = x;
            if (boxRight < 0)
                boxRight = x;
        }
    ASSERT_GE(boxLeft, 0) << "no box left of the name";
    int boxTop = name->centreY(), boxBottom = name->centreY();
    while (border(boxLeft, boxTop - 1))
        --boxTop;
    while (border(boxLeft, boxBottom + 1))
        ++boxBottom;
    const int row = 24, margin = 4;
    EXPECT_EQ(boxLeft - client.x(), margin);
    EXPECT_EQ(boxRight - boxLeft + 1, row);
    EXPECT_EQ(boxBottom - boxTop + 1, row - 2);
    EXPECT_EQ(name->x - boxLeft, row + margin);

    // The first click into the floating pane makes it the active window; the blank below
    // the rows takes it.
    program.clickAt(name->x, name->centreY() + 80);
    program.clickAt(name->x + 4, name->centreY());
    EXPECT_EQ(ScreenSession::value(program.save(), "0.0", "角を丸くする"), "1");
    program.input({"key", "ctrl+z"});
    program.settle();

    // The row takes presses, so it shows the hover colour while the pointer rests anywhere on
    // it: on its name, on its box, on the blank at its right end; and the plain ground again
    // once the pointer has left.
    const int groundX = name->x + name->width + 40;
    auto groundAfter = [&](int x, int y) {
        program.input({"mousemove", QString::number(x), QString::number(y)});
        program.settle();
        EXPECT_TRUE(shoot(program.display, png));
        return QImage(QString::fromStdString(png.string())).pixel(groundX, name->centreY()) & 0xffffff;
    };
    EXPECT_EQ(groundAfter(name->x + 4, name->centreY()), 0x303030u) << "pointer on the name";
    EXPECT_EQ(groundAfter(boxLeft + row / 2, name->centreY()), 0x303030u) << "pointer on the box";
    EXPECT_EQ(groundAfter(client.right() - 30, name->centreY()), 0x303030u) << "pointer at the row's right end";
    EXPECT_EQ(groundAfter(name->x, name->centreY() + 80), 0x262626u) << "pointer below the rows";

    const std::optional<Row> kind = rowOf(program.painted(), "図形の種類", 0);
    ASSERT_TRUE(kind && kind->value);
    EXPECT_EQ(kind->value->text, "円");
    program.clickAt(kind->name.x + 4, kind->name.centreY());
    const std::string refused = "message box [Tarvok Plenar2]\nこのファイルには対応していません\n" + broken.string();
    EXPECT_TRUE(waitUntil([&] { return logCount(program.run, refused) == 1; })) << "no error box for " << broken;
    EXPECT_EQ(logCount(program.run, "file types [SvgFile (*.svg) | AllFile (*.*)]"), 1u);
    const std::string saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "角を丸くする"), "0");
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "図形の種類"), "円");
}

// A mask's scene-length check is greyed and takes no click until a scene is the mask; the row
// names its scene as the scene list renames it, and nothing once the scene is deleted. Saved
// then, the file keeps that there is no mask: rendered, the square is drawn whole, as it was,
// and opened again the row still shows no name.
TEST(SettingRowsScreen, AMaskSceneLengthCheckIsGreyedUntilASceneIsChosen)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const std::string figure = focusedMaskFigure("\n図形の種類=四角形");
    PaintedRun program(server.display,
        sceneHeader(640, 360)
            + "[scene.1]\nscene=1\nname=穴\nvideo.width=200\nvideo.height=100\nvideo.rate=30\nvideo.scale=1\n"
              "audio.rate=48000\n"
            + figure,
        kFloatingSettingPane, [](ProgramRun& run) {
            const std::filesystem::path answers = run.root / "answers.json";
            run.writeFile(answers, R"([{"dialog": "シーン名を変更", "rows": {"名前": "hole2"}}])");
            run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString(answers.string()));
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path png = program.run.root / "screen.png";
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const std::optional<Row> mask = rowOf(program.painted(), "マスクの種類", 0);
    const std::optional<Painted> length = lastPainted(program.painted(), "シーンの長さを合わせる");
    ASSERT_TRUE(mask && mask->value && length);
    EXPECT_EQ(mask->value->text, "円");
    auto setting = [&](const std::string& key) { return ScreenSession::value(program.save(), "0.2", key); };

    // The first click into the floating pane makes it the active window; the blank below
    // the rows takes it.
    const int bottom = bottomOfRows(program, client);
    ASSERT_LT(bottom + 40, client.bottom());
    program.clickAt(length->x, bottom + 30);

    // 1. With a figure the length check is drawn greyed and a click on it changes nothing.
    auto drawnIn = [&](int r, int g, int b) {
        if (!shoot(program.display, png))
            return false;
        const QImage screen(QString::fromStdString(png.string()));
        int lit = 0;
        for (int y = length->y; y < length->y + length->height; ++y)
            for (int x = length->x; x < length->x + length->width; ++x)
                lit += near(screen.pixel(x, y), r, g, b, 12) ? 1 : 0;
        return lit >= 3;
    };
    EXPECT_TRUE(drawnIn(0x7a, 0x7a, 0x7a)) << "not greyed";
    EXPECT_FALSE(drawnIn(0xe0, 0xe0, 0xe0)) << "drawn as a live row";
    program.clickAt(length->x + 4, length->centreY());
    EXPECT_EQ(setting("シーンの長さを合わせる"), "0");

    // 2. The other scene chosen from the row's source menu (after the file entry and a line):
    // the check is live, and a click sets it.
    program.input({"mousemove", QString::number(mask->name.x + 4), QString::number(mask->name.centreY())});
    program.input({"click", "1"});
    for (const char* key : {"Down", "Down", "Return"})
        program.input({"key", key});
    program.settle();
    EXPECT_EQ(setting("マスクの種類"), "穴");
    EXPECT_TRUE(drawnIn(0xe0, 0xe0, 0xe0)) << "still greyed";
    program.clickAt(length->x + 4, length->centreY());
    EXPECT_EQ(setting("シーンの長さを合わせる"), "1");

    // 3. The scene renamed in the scene list: the row shows the new name at once. Deleted, the
    // row shows no name and the mask is saved empty.
    std::optional<Painted> sceneEntry;
    for (const Painted& p : program.painted())
        if (p.text == "穴" && p.x < client.left())
            sceneEntry = p;
    ASSERT_TRUE(sceneEntry) << "the scene list shows the mask scene";
    auto sceneMenu = [&](int entry) {
        program.input({"mousemove", QString::number(sceneEntry->x + 4), QString::number(sceneEntry->centreY())});
        program.input({"click", "3"});
        for (int i = 0; i < entry; ++i)
            program.input({"key", "Down"});
        program.input({"key", "Return"});
    };
    sceneMenu(4); // シーン名を変更, after a line; the name dialog takes the answer below
    program.settle();
    const std::optional<Row> renamed = rowOf(program.painted(), "マスクの種類", 0);
    ASSERT_TRUE(renamed && renamed->value);
    EXPECT_EQ(renamed->value->text, "hole2");
    EXPECT_EQ(setting("マスクの種類"), "hole2");

    // Light text where the row's name was, on the settings window raised over the main one.
    const Painted shown = *renamed->value;
    auto nameShown = [&] {
        program.input({"windowraise", findWindow(program.display, "オブジェクト設定")});
        program.settle();
        if (!shoot(program.display, png))
            return false;
        const QImage screen(QString::fromStdString(png.string()));
        int lit = 0;
        for (int y = shown.y; y < shown.y + shown.height; ++y)
            for (int x = shown.x; x < shown.x + shown.width; ++x)
                lit += near(screen.pixel(x, y), 0xe0, 0xe0, 0xe0, 40) ? 1 : 0;
        return lit >= 3;
    };
    EXPECT_TRUE(nameShown());
    sceneMenu(2); // シーンを削除
    program.settle();
    EXPECT_FALSE(nameShown()) << "the deleted scene's name still shows";
    const std::string saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.2", "マスクの種類"), "*");
    program.finish();

    // 4. The saved file rendered draws the square as the same square without its mask does.
    ProgramRun tool;
    auto rendered = [&](const std::string& name, const std::string& text) {
        const fs::path file = tool.root / (name + ".tvp2"), out = tool.root / name;
        tool.writeFile(file, text);
        tool.startTool(TARVOK2_RENDER_BINARY, {QString::fromStdString(file.string()),
                                                  QString::fromStdString(out.string()), "--frames", "0-0"});
        EXPECT_TRUE(tool.waitForExit(240000)) << tool.standardError();
        EXPECT_EQ(tool.exitCode(), 0) << tool.standardError();
        return QImage(QString::fromStdString((out / "frame_000000.png").string())).convertToFormat(QImage::Format_RGBA8888);
    };
    const QImage drawn = rendered("saved", saved);
    const QImage unmasked = rendered("unmasked",
        sceneHeader(640, 360) + object(0, 0, 0, 299, {"図形\n図形の種類=四角形", "標準描画"}));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn, unmasked) << "the saved file draws another mask than the one the window showed";

    // 5. Opened again, the row shows no name, and the file is saved as it was read.
    PaintedRun reopened(server.display, saved, kFloatingSettingPane);
    ASSERT_TRUE(reopened.started) << reopened.run.standardError();
    const std::optional<Row> again = rowOf(reopened.painted(), "マスクの種類", 0);
    ASSERT_TRUE(again) << "the mask row is not shown";
    EXPECT_TRUE(!again->value || again->value->text.empty()) << "the row shows " << again->value->text;
    EXPECT_EQ(ScreenSession::value(reopened.finish(), "0.2", "マスクの種類"), "*");
}

// With a row's drop-down list open, one wheel notch over the row's button chooses the next entry
// once: the list takes every turn while it is open and hands this one to the row. A choice that
// builds the rows anew (the displacement's way of deforming) leaves the list open on the new row
// under the resting pointer: the next notch chooses again, and after Escape the list opened
// again from that button takes the wheel at once. A click outside the list closes it.
TEST(SettingRowsScreen, AWheelNotchOverAnOpenListsButtonChoosesTheNextEntryOnce)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const std::string figure = focusedMaskFigure();
    PaintedRun program(server.display,
        sceneHeader(640, 360) + figure + object(1, 1, 0, 299, {"図形", "標準描画", "ディスプレイスメントマップ"}),
        kFloatingSettingPane);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const std::optional<Row> mask = rowOf(program.painted(), "マスクの種類", 0);
    ASSERT_TRUE(mask && mask->value);
    EXPECT_EQ(mask->value->text, "円");

    // The first click into the floating pane makes it the active window; the blank below
    // the rows takes it. The next opens the list from the button.
    const int bottom = bottomOfRows(program, client);
    ASSERT_LT(bottom + 40, client.bottom());
    program.clickAt(mask->name.x, bottom + 30);
    program.clickAt(mask->value->x + 4, mask->value->centreY());

    // One notch down over the button: the button shows the next figure, not the one after it.
    program.input({"click", "5"});
    program.settle();
    const std::optional<Row> after = rowOf(program.painted(), "マスクの種類", 0);
    ASSERT_TRUE(after && after->value);
    EXPECT_EQ(after->value->text, "四角形");

    // Escape closes the list and keeps the choice.
    program.input({"key", "Escape"});
    program.settle();

    // The list took the release of the press that opened it; once it has closed, the next
    // click on the button opens it again at once, and a click on an entry chooses that.
    const size_t seen = program.painted().size();
    program.clickAt(mask->value->x + 4, mask->value->centreY());
    const std::vector<Painted> shown = program.painted();
    std::optional<Painted> triangle;
    for (size_t i = seen; i < shown.size(); ++i)
        if (shown[i].text == "三角形")
            triangle = shown[i];
    ASSERT_TRUE(triangle) << "one click on the button after the list closed did not open it";
    program.clickAt(triangle->x + 4, triangle->centreY());
    EXPECT_EQ(ScreenSession::value(program.save(), "0.2", "マスクの種類"), "三角形");

    // Each choice is one undo step: the notch's and the click's.
    program.input({"key", "ctrl+z"});
    program.settle();
    EXPECT_EQ(ScreenSession::value(program.save(), "0.2", "マスクの種類"), "四角形");
    program.input({"key", "ctrl+z"});
    program.settle();
    EXPECT_EQ(ScreenSession::value(program.save(), "0.2", "マスクの種類"), "円");

    // The displacement's object, focused from the timeline.
    const std::optional<Row> layer2 = rowOf(program.painted(), "Layer2", 0);
    ASSERT_TRUE(layer2);
    size_t mark = program.painted().size();
    program.clickAt(layer2->name.x + 160, layer2->name.centreY());
    const std::optional<Row> mode = rowOf(program.painted(), "変形方法", mark);
    ASSERT_TRUE(mode && mode->value);
    EXPECT_EQ(mode->value->text, "移動変形");
    const int rest = bottomOfRows(program, client);
    ASSERT_LT(rest + 40, client.bottom());
    program.clickAt(mode->name.x, rest + 30);
    program.clickAt(mode->value->x + 4, mode->value->centreY());
    auto notch = [&](const char* button) {
        const size_t from = program.painted().size();
        program.input({"click", button});
        program.settle();
        const std::optional<Row> now = rowOf(program.painted(), "変形方法", from);
        return now && now->value ? now->value->text : std::string("(not drawn)");
    };
    // The pointer rests on the button from here on.
    EXPECT_EQ(notch("5"), "拡大変形");
    EXPECT_EQ(notch("5"), "回転変形") << "the second notch after the rows were built anew";
    program.input({"key", "Escape"});
    program.settle();
    program.input({"click", "1"});
    program.settle();
    EXPECT_EQ(notch("4"), "拡大変形") << "the list opened again from the rebuilt row";
    program.input({"key", "Escape"});
    program.settle();

    // A click outside the open list closes it as Escape does and chooses nothing: a notch over
    // the button afterwards is not the row's.
    program.clickAt(mode->value->x + 4, mode->value->centreY());
    program.clickAt(mode->name.x, rest + 30);
    program.input({"mousemove", QString::number(mode->value->x + 4), QString::number(mode->value->centreY())});
    program.input({"click", "5"});
    program.settle();
    EXPECT_EQ(ScreenSession::value(program.finish(), "1.2", "変形方法"), "拡大変形")
        << "the list stayed open after a click outside it";
}

// The block menu's clipboard and a file dragged from another program, through the real menu
// and a real drag: "以降をコピー" on a figure's blur holds the blur and the filters after it
// themselves, so a value changed before pasting is pasted changed; "貼り付け" on an image's
// block puts them after it in one undo step; a picture dragged onto the block shows the hint
// and becomes the image's file, and a text file is refused.
TEST(SettingRowsScreen, FiltersCopiedFromOneBlockPasteIntoAnotherAndADroppedPictureSetsTheFile)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 299, {"図形", "標準描画", "ぼかし\n範囲=21", "境界ぼかし"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display,
        sceneHeader(640, 360) + figure + object(1, 1, 0, 299, {"画像ファイル", "標準描画"}), kFloatingSettingPane);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const std::optional<Painted> blur = lastPainted(program.painted(), "ぼかし");
    const std::optional<Painted> edge = lastPainted(program.painted(), "透明度の境界をぼかす");
    const std::optional<Row> layer2 = rowOf(program.painted(), "Layer2", 0);
    ASSERT_TRUE(blur && edge && layer2);
    auto key = [&](const char* name) { program.input({"key", name}); };

    // The first click into the floating pane makes it the active window; the blank below
    // the rows takes it.
    const int bottom = bottomOfRows(program, client);
    ASSERT_LT(bottom + 40, client.bottom());
    program.clickAt(blur->x, bottom + 30);
    // The blur's block menu: add, delete, cut, copy, (paste greyed: nothing held yet), cut
    // after, copy after.
    program.input({"mousemove", QString::number(blur->x + 4), QString::number(blur->centreY())});
    program.input({"click", "3"});
    for (int i = 0; i < 6; ++i)
        key("Down");
    key("Return");
    program.settle();
    EXPECT_EQ(logCount(program.run, "copy after effect"), 1u);
    program.clickAt(edge->x + 4, edge->centreY());

    // The image, focused from the timeline; its block's menu pastes: the second live entry
    // (delete and cut are greyed for the first block, copy for an input).
    size_t mark = program.painted().size();
    program.clickAt(layer2->name.x + 160, layer2->name.centreY());
    const std::optional<Painted> image = lastPainted(program.painted(), "画像ファイル [標準描画]", mark);
    ASSERT_TRUE(image.has_value());
    program.clickAt(image->x, bottom + 30);
    program.input({"mousemove", QString::number(image->x + 4), QString::number(image->centreY())});
    program.input({"click", "3"});
    for (int i = 0; i < 2; ++i)
        key("Down");
    key("Return");
    program.settle();
    std::string saved = program.save();
    // The image's first block is its input with its output; the filters follow them.
    EXPECT_EQ(ScreenSession::value(saved, "1.1", "effect.name"), "標準描画");
    EXPECT_EQ(ScreenSession::value(saved, "1.2", "effect.name"), "ぼかし");
    EXPECT_EQ(ScreenSession::value(saved, "1.2", "範囲"), "21");
    EXPECT_EQ(ScreenSession::value(saved, "1.3", "effect.name"), "境界ぼかし");
    EXPECT_EQ(ScreenSession::value(saved, "1.3", "透明度の境界をぼかす"), "1") << "set after the copy, before the paste";

    // Files dragged from another program onto the image's file row.
    const fs::path picture = program.run.root / "picture.png", notes = program.run.root / "notes.txt";
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(picture.string())));
    std::ofstream(notes) << "text";
    // The pane's own texts: the main window's menu bar has a "ファイル" too.
    auto inPane = [&] {
        std::vector<Painted> pane;
        for (const Painted& p : program.painted())
            if (client.contains(p.x, p.y))
                pane.push_back(p);
        return pane;
    };
    mark = inPane().size();
    const std::optional<Row> file = rowOf(inPane(), "ファイル", 0);
    ASSERT_TRUE(file && file->value);
    EXPECT_EQ(file->value->text, "未選択");
    const QPoint onFile(file->value->x + 10, file->value->centreY());
    auto drag = [&](const fs::path& path, bool hint, const QPoint& to) {
        QProcess source;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", program.display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        source.setProcessEnvironment(env);
        source.start(TARVOK2_DRAG_SOURCE, {"200", "200", QString::fromStdString(path.string())});
        EXPECT_TRUE(source.waitForReadyRead(20000));
        EXPECT_TRUE(waitUntil([&] { return !clientArea(program.display, "^drag source$").isNull(); }));
        const QRect from = clientArea(program.display, "^drag source$");
        const size_t hintMark = program.painted().size();
        pressAndCarry(program, from.center(), to);
        // A hint that should come is waited for as long as any answer; one that should not is
        // given a few seconds to show that it does not.
        const bool hinted = waitUntil([&] { return lastPainted(program.painted(), "ファイルを設定", hintMark).has_value(); },
            hint ? kScreenWaitMs : 3000);
        EXPECT_EQ(hinted, hint) << path;
        program.input({"mouseup", "1"});
        EXPECT_TRUE(source.waitForFinished(20000));
        return source.readAllStandardOutput().trimmed().split('\n').last().toStdString();
    };
    // A pasted filter's block has no file row: a picture carried over it is not taken.
    const std::optional<Row> range = rowOf(inPane(), "範囲", 0);
    ASSERT_TRUE(range);
    EXPECT_EQ(drag(picture, false, QPoint(range->name.x + 10, range->name.centreY())), "none");
    EXPECT_EQ(drag(notes, false, onFile), "none");
    EXPECT_EQ(drag(picture, true, onFile), "copy");
    program.settle();
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "1.0", "ファイル"), picture.string());
    const std::optional<Row> dropped = rowOf(inPane(), "ファイル", mark);
    ASSERT_TRUE(dropped && dropped->value);
    EXPECT_EQ(dropped->value->text, "picture.png");

    // Two undo steps: the drop, then the whole paste.
    key("ctrl+z");
    key("ctrl+z");
    program.settle();
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "1.0", "ファイル"), "");
    EXPECT_EQ(ScreenSession::value(saved, "1.1", "effect.name"), "標準描画");
    EXPECT_EQ(ScreenSession::value(saved, "1.2", "effect.name"), "");

    // The clipboard outlives the pane: docked again from its window menu below the rows
    // (ウィンドウ配置, the last entry > ウィンドウを統合, its first), the pane is built anew in
    // the main window, shows the focused image at once and still pastes what was copied
    // before.
    program.clickAt(image->x, bottom + 30);
    mark = program.painted().size();
    program.input({"click", "3"});
    key("Up");
    key("Right");
    key("Return");
    EXPECT_TRUE(waitUntil([&] { return clientArea(program.display, "^オブジェクト設定$").isNull(); }))
        << "the pane's window stayed";
    // Drawn in the main window: the docked pane's rows start elsewhere than the window's did.
    std::optional<Painted> dockedImage;
    EXPECT_TRUE(waitUntil([&] {
        dockedImage = lastPainted(program.painted(), "画像ファイル [標準描画]", mark);
        return dockedImage && dockedImage->x != image->x;
    })) << "the docked pane does not show the image";
    ASSERT_TRUE(dockedImage.has_value());
    program.input({"mousemove", QString::number(dockedImage->x + 4), QString::number(dockedImage->centreY())});
    program.input({"click", "3"});
    for (int i = 0; i < 2; ++i)
        key("Down");
    key("Return");
    program.settle();
    saved = program.finish();
    EXPECT_EQ(ScreenSession::value(saved, "1.2", "effect.name"), "ぼかし");
    EXPECT_EQ(ScreenSession::value(saved, "1.3", "effect.name"), "境界ぼかし");
}

// A number row's header names its movement and the movement's setting in its tip. The
// setting changed through the header's icon (the number dialog it opens, answered) shows in
// the tip once the pointer rests on the header again: the tip grows by the value's new digits.
TEST(SettingRowsScreen, AMovementSettingChangedThroughTheHeaderIconShowsInTheHeadersTip)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(0, 0, 0, 299, {"図形", "標準描画\nX=10.00,40.00,ランダム移動,0|15"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + figure, kFloatingSettingPane, [](ProgramRun& run) {
        run.writeFile(run.root / "answers.json", R"([{"dialog": "ランダム移動", "rows": {"設定値": "123456"}}])");
        run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
    });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = clientArea(program.display, "オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const std::optional<Row> x = rowOf(program.painted(), "X", 0);
    ASSERT_TRUE(x.has_value());
    const fs::path png = program.run.root / "screen.png";
    // The right end of the pale yellow tip below the resting pointer, once it shows; -1 without.
    auto tipRightEnd = [&](int px, int py) {
        program.input({"mousemove", QString::number(client.right() - 20), QString::number(client.bottom() - 20)});
        program.settle();
        program.input({"mousemove", QString::number(px), QString::number(py)});
        int right = -1;
        waitUntil([&] {
            if (!shoot(program.display, png))
                return false;
            const QImage screen(QString::fromStdString(png.string()));
            right = -1;
            for (int y = py + 10; y < py + 60 && y < screen.height(); ++y)
                for (int sx = px - 20; sx < px + 400 && sx < screen.width(); ++sx)
                    if (near(screen.pixel(sx, y), 255, 255, 220, 6))
                        right = std::max(right, sx);
            return right >= 0;
        });
        return right;
    };
    const int before = tipRightEnd(x->name.x, x->name.centreY());
    ASSERT_GE(before, 0) << "no tip on the header";

    // The first click into the floating pane makes it the active window; the blank below the
    // rows takes it. The icon sits at the header's right end.
    program.clickAt(x->name.x, bottomOfRows(program, client) + 40);
    program.clickAt(client.x() + 4 + 110 - 10, x->name.centreY());
    ASSERT_TRUE(waitUntil([&] {
        return logCount(program.run, "set movement settings layer=0 frame=0") == 1;
    })) << "the icon asked for no setting";
    EXPECT_NE(program.save().find("X=10.00,40.00,ランダム移動,0|123456"), std::string::npos);
    EXPECT_GT(tipRightEnd(x->name.x, x->name.centreY()), before + 20) << "the tip still names the old setting";
}
