// The footer and the log window as a person sees them: the real program on an X server with a
// window manager, driven with xdotool. The footer's texts come from the style's templates; a
// name the templates do not know is logged as a warning and shows as nothing. The log window
// paints each line in its level's colour, pans with a right-button drag and copies its lines
// to the X clipboard, which another program (xclip) reads back.
#include <gtest/gtest.h>

#include <QImage>
#include <QStandardPaths>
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

// The log window floats here, tall enough for fifty lines.
constexpr int kLogLeft = 100, kLogTop = 60, kLogWidth = 1100, kLogHeight = 940;

const std::string kLogSettings = "[Logger]\r\nFileLogLevel=1\r\nViewLogLevel=1\r\nMaxViewLine=2000\r\n"
                                 "[Window.log]\r\nfloating=1\r\nhide=0\r\nx="
    + std::to_string(kLogLeft) + "\r\ny=" + std::to_string(kLogTop) + "\r\nw=" + std::to_string(kLogWidth)
    + "\r\nh=" + std::to_string(kLogHeight) + "\r\n";

// A figure whose script prints a text of two lines at each drawing, and an object of an effect
// no installation has: the project loads without it and says so in an error box.
std::string loggingProject()
{
    // At 25 frames a second the cursor's frame 29 begins at 1.16 seconds exactly.
    return sceneHeader(640, 360, 25) + "cursor.frame=29\n"
        + object(0, 0, 0, 299, {"図形", "スクリプト制御\nスクリプト=debug_print(\"one\\\\ntwo\")", "標準描画"})
        + object(1, 1, 0, 9, {"存在しない効果", "標準描画"});
}

// Pixels of a colour inside the place a text was drawn.
int pixelsOf(const QImage& screen, const Painted& p, int r, int g, int b)
{
    int n = 0;
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.height, screen.height()); ++y)
        for (int x = std::max(p.x, 0); x < std::min(p.x + p.width, screen.width()); ++x)
            if (near(screen.pixel(x, y), r, g, b, 6))
                ++n;
    return n;
}

// Pixels inside a drawn text of a colour whose one component (0 red, 1 green) stands out.
int tinted(const QImage& screen, const Painted& p, int component)
{
    int n = 0;
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.height, screen.height()); ++y)
        for (int x = std::max(p.x, 0); x < std::min(p.x + p.width, screen.width()); ++x) {
            const QRgb c = screen.pixel(x, y);
            const int main = component == 0 ? qRed(c) : qGreen(c), other = component == 0 ? qGreen(c) : qRed(c);
            n += main > 150 && other < main - 40 && qBlue(c) < main - 40;
        }
    return n;
}

// One drawing of the log view: its lines from the bottom (the newest) up, each a line height
// above the one before. The view draws its newest line first, so a drawing starts with a text
// whose lower edge is the view's lowest.
using Drawing = std::vector<Painted>;

// A logged line as the logger formats it: "[MM/DD hh:mm:ss] ...".
bool timestamped(const std::string& text)
{
    return text.size() > 16 && text[0] == '[' && text[3] == '/' && text[6] == ' ' && text[9] == ':' && text[15] == ']';
}

std::vector<Drawing> drawingsOf(const std::vector<Painted>& painted, const QRect& view, int lineHeight)
{
    int bottom = 0;
    for (const Painted& p : painted)
        if (timestamped(p.text) && view.contains(view.left() + 1, p.centreY()) && p.x <= view.left() + 2)
            bottom = std::max(bottom, p.y + p.height);
    std::vector<Drawing> drawings;
    for (size_t i = 0; i < painted.size(); ++i) {
        if (painted[i].y + painted[i].height != bottom || painted[i].x > view.left() + 2 || painted[i].x < view.left() - 200)
            continue;
        Drawing d{painted[i]};
        for (size_t j = i + 1; j < painted.size() && painted[j].x == d.back().x
             && painted[j].y + painted[j].height == d.back().y + d.back().height - lineHeight;
             ++j)
            d.push_back(painted[j]);
        drawings.push_back(d);
    }
    return drawings;
}

// The first line of a drawing that holds the text, if any.
std::optional<Painted> lineWith(const Drawing& d, const std::string& text)
{
    for (const Painted& p : d)
        if (p.text.find(text) != std::string::npos)
            return p;
    return std::nullopt;
}

} // namespace

TEST(LogWindowScreen, TheFooterShowsItsTemplatesAndTheLogPaintsPansAndCopiesItsLines)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    ASSERT_FALSE(QStandardPaths::findExecutable("xclip").isEmpty()) << "xclip is not installed (tools/setup installs it)";
    const QString display = server.display;
    PaintedRun program(display, loggingProject(), kLogSettings, [](ProgramRun& run) {
        // The left template with names the footer does not know (the second one up to the
        // first closing brace) and an empty pair of braces; the right one empty.
        run.writeFile(run.dataFolder() / "style.conf",
            "[Format]\r\nFooterLeft=Frame {CurrentFrame}/{TotalFrame} {CurrentTime} {Foo}{Scene{SceneName}|{}\r\nFooterRight=\r\n");
    });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect main = mainWindowShown(display, program.run, "^p\\.tvp2");
    const QRect view = mainWindowShown(display, program.run, "^ログ表示$");
    ASSERT_FALSE(view.isNull());
    program.settle();

    // The footer: the left text expanded (the time of the frame to the hundredth it begins in),
    // the unknown names gone, "{}" kept; nothing on the right. The unknown name is a warning each time the footer is made, the empty template
    // and the braces none.
    {
        std::optional<Painted> left;
        bool rightPainted = false;
        for (const Painted& p : program.painted()) {
            if (p.centreY() < main.bottom() - 30 || p.centreY() > main.bottom() || p.x < main.left()
                || p.x > main.right() || view.contains(p.x, p.centreY()))
                continue;
            if (p.x < main.left() + 200)
                left = p;
            else
                rightPainted = true;
        }
        ASSERT_TRUE(left.has_value());
        // The preview's time counter counts the same.
        EXPECT_TRUE(lastPainted(program.painted(), "00:00:01.16")) << "the time counter shows another time";
        EXPECT_FALSE(lastPainted(program.painted(), "00:00:01.15"));
        EXPECT_EQ(left->text, "Frame 30/300 00:00:01.16 |{}");
        EXPECT_FALSE(rightPainted);
        const std::string logged = program.run.allLogText(program.run.dataFolder() / "Log");
        EXPECT_NE(logged.find("[WARN] [Component::StatusComponent::expandStatusVariable] invalid footer text variable. {Foo}"),
            std::string::npos);
        EXPECT_NE(logged.find("invalid footer text variable. {Scene{SceneName}"), std::string::npos);
        EXPECT_EQ(logged.find("invalid footer text variable. {}"), std::string::npos);
        EXPECT_EQ(logged.find("invalid footer text variable. {Foo}|"), std::string::npos);
    }

    // The log's lines in their levels' colours, a text of two lines as two lines of its colour,
    // the second below the first. The screen is taken while no drawing comes between.
    const int lineHeight = 18;
    Drawing shown;
    QImage screen;
    ASSERT_TRUE(waitUntil([&] {
        const size_t before = program.painted().size();
        const fs::path png = program.run.root / "log.png";
        screen = shoot(display, png) ? QImage(QString::fromStdString(png.string())) : QImage();
        const std::vector<Painted> painted = program.painted();
        const std::vector<Drawing> drawings = drawingsOf(painted, view, lineHeight);
        if (screen.isNull() || painted.size() != before || drawings.empty())
            return false;
        shown = drawings.back();
        return lineWith(shown, "[ERROR]") && lineWith(shown, "[SCRIPT]") && lineWith(shown, "[VERBOSE]")
            && lineWith(shown, "[WARN]");
    }, kScreenWaitMs)) << "the log view did not show every level";
    struct Level {
        const char* mark;
        int r, g, b;
    };
    for (const Level& level : {Level{"[INFO]", 0xff, 0xff, 0xff}, Level{"[WARN]", 0xff, 0xff, 0x7f},
             Level{"[ERROR]", 0xff, 0x7f, 0x7f}, Level{"[SCRIPT]", 0x7f, 0xff, 0x7f}, Level{"[VERBOSE]", 0xcc, 0xcc, 0xcc}}) {
        const Painted line = *lineWith(shown, level.mark);
        EXPECT_GT(pixelsOf(screen, line, level.r, level.g, level.b), 20) << level.mark << " " << line.text;
        for (const Level& other : {Level{"white", 0xff, 0xff, 0xff}, Level{"yellow", 0xff, 0xff, 0x7f}})
            if (other.b != level.b || other.g != level.g || other.r != level.r) {
                EXPECT_EQ(pixelsOf(screen, line, other.r, other.g, other.b), 0) << level.mark << " in " << other.mark;
            }
    }
    {
        const auto one = std::find_if(shown.begin(), shown.end(), [](const Painted& p) { return p.text.ends_with("[スクリプト制御] one"); });
        ASSERT_NE(one, shown.end());
        ASSERT_NE(one, shown.begin());
        const Painted& two = *(one - 1);
        EXPECT_EQ(two.text, "two");
        EXPECT_EQ(two.y + two.height, one->y + one->height + lineHeight);
        EXPECT_GT(tinted(screen, two, 1), 10) << "the second line of the script's text is not green";
        // The error box's text below its first line, in the error's colour.
        const auto box = std::find_if(shown.begin(), shown.end(), [](const Painted& p) { return p.text.ends_with("show error dialog."); });
        ASSERT_NE(box, shown.end());
        ASSERT_NE(box, shown.begin());
        EXPECT_EQ((box - 1)->text, "一部のオブジェクトの読み込みに失敗しました");
        EXPECT_GT(tinted(screen, *(box - 1), 0), 10) << "the second line of the error is not red";
    }

    // A right-button drag pans: down by five lines and a half shows the lines five older at
    // the bottom, to the left by 40 pixels moves the text 40 pixels left.
    {
        const int x = view.center().x(), y = view.center().y();
        program.input({"mousemove", QString::number(x), QString::number(y)});
        // What the view shows at the press, once the line the move brought is drawn.
        program.settle();
        const std::vector<Drawing> before = drawingsOf(program.painted(), view, lineHeight);
        ASSERT_FALSE(before.empty());
        const Drawing pressed = before.back();
        ASSERT_GT(pressed.size(), 6u);
        program.input({"mousedown", "3"});
        for (int step = 1; step <= 11; ++step)
            program.input({"mousemove", QString::number(x - 40 * step / 11), QString::number(y + (5 * lineHeight + 9) * step / 11)});
        // The first drawing panned 40 pixels to the left; a line logged while the mouse went
        // down (the program writes one now and then) may have been drawn just before the press,
        // so the press saw the view of the last drawing before it.
        std::optional<Painted> panned;
        std::vector<Drawing> seen;
        EXPECT_TRUE(waitUntil([&] {
            seen = drawingsOf(program.painted(), view, lineHeight);
            return std::any_of(seen.begin() + before.size(), seen.end(),
                [&](const Drawing& d) { return d.front().x == pressed.front().x - 40; });
        }, kScreenWaitMs)) << "no drawing panned 40 pixels to the left";
        program.input({"mouseup", "3"});
        std::vector<std::string> expected{pressed[5].text};
        for (size_t i = before.size(); i < seen.size(); ++i) {
            if (seen[i].front().x == pressed.front().x - 40) {
                panned = seen[i].front();
                break;
            }
            if (seen[i].size() > 5)
                expected.push_back(seen[i][5].text);
        }
        if (panned) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), panned->text), expected.end())
                << panned->text << " five lines above " << pressed.front().text;
        }
    }

    // ログをコピー puts every line on the X clipboard, oldest first, each ended by CR LF.
    {
        const int x = view.center().x(), y = view.center().y();
        program.input({"mousemove", QString::number(x), QString::number(y)});
        program.input({"click", "3"});
        std::optional<Painted> copy;
        ASSERT_TRUE(waitUntil([&] {
            copy = lastPainted(program.painted(), "ログをコピー");
            return copy.has_value();
        }, kScreenWaitMs)) << "no menu";
        program.clickAt(copy->x + copy->width / 2, copy->centreY());
        QString copied;
        EXPECT_TRUE(waitUntil([&] {
            copied = xClient(display, "xclip", {"-selection", "clipboard", "-o"});
            return copied.contains("ログをコピー") || copied.contains("input sync.");
        }, kScreenWaitMs));
        const std::string text = copied.toStdString();
        EXPECT_EQ(text.rfind("[", 0), 0u) << text.substr(0, 200);
        EXPECT_TRUE(text.ends_with("\r\n")) << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        const size_t one = text.find("[SCRIPT] [スクリプト制御] one\r\ntwo\r\n");
        const size_t startup = text.find("[App::runProgram] startup finished.\r\n");
        EXPECT_NE(one, std::string::npos);
        EXPECT_NE(startup, std::string::npos);
        EXPECT_LT(text.find("[Edit::EditService::loadProject] load project file"), startup);
        EXPECT_EQ(text.find("\n\n"), std::string::npos);
    }
    program.finish();
}
