// The "YUVの設定" menu of a movie's file row, as a person sees it: the real program on an X
// server, the icon at the end of the row's caption clicked and the colour-space submenu
// opened with the mouse. What the menus offer is read from what they paint (each entry's
// text and place, and the screen's pixels there).
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/Yuy2Avi.h"
#include "system/FilesTestSupport.h"

namespace {

using namespace TestSupport;

// The entries one menu painted after `from`: the texts drawn in the column of `first`, top
// to bottom, each once.
std::vector<Painted> column(const std::vector<Painted>& painted, const Painted& first, size_t from)
{
    std::vector<Painted> entries;
    for (size_t i = from; i < painted.size(); ++i) {
        const Painted& p = painted[i];
        if (p.x != first.x || p.y < first.y)
            continue;
        auto same = std::find_if(entries.begin(), entries.end(), [&](const Painted& e) { return e.y == p.y; });
        if (same == entries.end())
            entries.push_back(p);
        else
            *same = p;
    }
    std::sort(entries.begin(), entries.end(), [](const Painted& a, const Painted& b) { return a.y < b.y; });
    return entries;
}

// Dark text on the menu's light body inside an entry's place.
bool textOnMenu(const QImage& screen, const Painted& p)
{
    int dark = 0;
    for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x)
            if (qGray(screen.pixel(x, y)) < 100)
                ++dark;
    return dark >= 5;
}

// Waits until a text has been painted after `from`.
std::optional<Painted> waitForPainted(PaintedRun& program, const std::string& text, size_t from)
{
    std::optional<Painted> found;
    waitUntil([&] { return (found = lastPainted(program.painted(), text, from)).has_value(); });
    return found;
}

} // namespace

TEST(YuvMenuScreen, TheColourSpaceMenuOffersTheConfiguredTablesAndAChoiceIsSaved)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const std::string movie = media.filePath("yuy2.avi").toStdString();
    FilesTest::writeBytes(movie, yuy2Avi(16, 16, 100, 200, 128));
    std::string focused = object(0, 0, 0, 299, {"動画ファイル\nファイル=" + movie, "標準描画"});
    focused.insert(focused.find("[0.0]"), "focus=1\n");
    PaintedRun program(server.display, sceneHeader(640, 360) + focused);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const std::filesystem::path png = program.run.root / "screen.png";

    // The file row's caption; its icon is the first thing drawn right of the text on its line.
    // The menu bar's "ファイル" stands at the window's left, the settings pane at its right.
    std::optional<Painted> caption;
    for (const Painted& p : program.painted())
        if (p.text == "ファイル" && (!caption || p.x >= caption->x))
            caption = p;
    ASSERT_TRUE(caption.has_value());
    ASSERT_TRUE(shoot(program.display, png));
    const QImage before(QString::fromStdString(png.string()));
    int icon = -1;
    for (int x = caption->x + caption->width + 2; x < caption->x + caption->width + 300 && icon < 0; ++x)
        if (qGray(before.pixel(x, caption->centreY())) > 110)
            icon = x;
    ASSERT_GE(icon, 0) << "no icon right of the caption";

    // The icon's menu, then its colour-space submenu under the mouse.
    size_t mark = program.painted().size();
    program.clickAt(icon + 3, caption->centreY());
    const std::optional<Painted> spaces = waitForPainted(program, "YUV色空間", mark);
    ASSERT_TRUE(spaces.has_value()) << "the icon opened no menu";
    EXPECT_TRUE(lastPainted(program.painted(), "YUVレンジ", mark).has_value());
    mark = program.painted().size();
    program.input({"mousemove", QString::number(spaces->x + 10), QString::number(spaces->centreY())});
    const std::optional<Painted> automatic = waitForPainted(program, "自動", mark);
    ASSERT_TRUE(automatic.has_value()) << "the submenu did not open";
    program.settle();
    const std::vector<Painted> entries = column(program.painted(), *automatic, mark);
    std::vector<std::string> texts;
    for (const Painted& e : entries)
        texts.push_back(e.text);
    // "自動", then the tables of system.conf's [YUV2RGB] in their order.
    EXPECT_EQ(texts, (std::vector<std::string>{"自動", "BT.601", "BT.709", "BT.2020"}));
    ASSERT_TRUE(shoot(program.display, png));
    const QImage open(QString::fromStdString(png.string()));
    for (const Painted& e : entries)
        EXPECT_TRUE(textOnMenu(open, e)) << e.text << " is not on the screen";

    // Choosing BT.709 is an edit of the movie's "YUV" item, saved with the project.
    const auto bt709 = std::find_if(entries.begin(), entries.end(), [](const Painted& e) { return e.text == "BT.709"; });
    ASSERT_NE(bt709, entries.end());
    program.clickAt(bt709->x + 10, bt709->centreY());
    EXPECT_EQ(ScreenSession::value(program.save(), "0.0", "YUV"), "BT.709");
}
