// The real program on a desktop: Xvfb with a window manager (openbox), input sent with xdotool as a
// user's mouse and keyboard. The media explorer goes up a folder from where it was left, a picture
// dragged from its list lands on the timeline, a file nothing reads dragged there is named in the
// box that says so, and a right click on the list opens the pane's menu; SIGTERM (a logout, `kill`)
// with no automation ends the program as its exit command does, asking nothing: its settings and
// log are written, its running marker goes, and unsaved edits stay as the recovery copy the next
// start offers. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/RunMarker.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


// style.conf [Layout]: the explorer's button row ("ExplorerHeaderHeight"); the folder list's
// header and rows as the list draws them with the style's font.
constexpr int kRow = 28;
constexpr int kListHeader = 19, kListRow = 15;
// Above the docked explorer: the menu bar and nothing else.
constexpr int kMenuBar = 23;

// A desktop of its own for each test.
class DesktopScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScreenSession::usable(x))
            return; // the failure says why
        display = x.display;
    }
    XServer x;
    QString display;
};

TEST_F(DesktopScreen, TheExplorerGoesUpAFolderAndAPictureDraggedFromItLandsOnTheTimelineAnUnreadFileIsNamed)
{
    ProgramRun run;
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", display);
    // The folder's entries sort the same with or without folders first.
    const fs::path media = run.root / "media";
    fs::create_directories(media / "0sub");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(pathText(media / "a.png")));
    run.writeFile(media / "b.zzz", "no reader takes this");
    // Numbered names as a person reads them: "c2" before "c10".
    run.writeFile(media / "c10.zzz", "no reader takes this");
    run.writeFile(media / "c2.zzz", "no reader takes this");
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=40\r\ny=40\r\nw=1200\r\nh=600\r\n"
        // Clear of the main window, which a click in the explorer brings to the front.
        "[Window.edit]\r\nfloating=1\r\nx=300\r\ny=720\r\nw=900\r\nh=300\r\n"
        "[Window.explorer:1]\r\nFolderPath=" + (media / "0sub").string() + "\r\nSortColumn=name\r\n"
        "[Edit]\r\nEditResume=1\r\n");
    const fs::path project = run.root / "p.tvp2";
    run.writeFile(project, sceneHeader(640, 360));
    run.start({pathText(project)});
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)) << run.standardError();
    const QRect main = mainWindowShown(display, run, "^p\\.tvp2$");
    const QRect timeline = mainWindowShown(display, run, "^レイヤー編集$");
    ASSERT_GE(main.width(), 1000);
    ASSERT_GT(timeline.width(), 0);
    auto input = [&](const QStringList& args) { EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString(); };
    auto at = [](int x, int y) { return QStringList{"mousemove", QString::number(x), QString::number(y)}; };
    const fs::path logs = run.dataFolder() / "Log";
    // The explorer is docked at the top left, under the menu bar; its buttons in a row on top.
    const int paneX = main.x(), paneY = main.y() + kMenuBar;
    input(at(paneX + 2 * kRow + kRow / 2, paneY + kRow / 2));
    input({"click", "1"});
    // "0sub", then "a.png" (this row), "b.zzz", "c2.zzz" and "c10.zzz".
    const int rowY = paneY + kRow + kListHeader + kListRow + kListRow / 2;
    // The folder is listed on a thread of the list's own: the drags wait for its last row's
    // name to show (the empty folder before showed none).
    auto rowShowsText = [&](int y) {
        const fs::path png = run.root / "list.png";
        if (!shoot(display, png))
            return false;
        const QImage s(QString::fromStdString(png.string()));
        const int ground = qGray(s.pixel(paneX + 4, y));
        int ink = 0;
        for (int py = y - 4; py <= y + 4; ++py)
            for (int px = paneX + 10; px < paneX + 150; ++px)
                ink += std::abs(qGray(s.pixel(px, py)) - ground) > 60;
        return ink >= 10;
    };
    ASSERT_TRUE(waitUntil([&] { return rowShowsText(rowY + 3 * kListRow); })) << "the parent folder was not listed";
    auto dragToTimeline = [&](int fromY, int layerY) {
        input(at(paneX + 40, fromY));
        input({"mousedown", "1"});
        for (int step = 1; step <= 10; ++step)
            input(at(paneX + 40 + (timeline.x() + 300 - paneX - 40) * step / 10,
                fromY + (timeline.y() + layerY - fromY) * step / 10));
        input({"mouseup", "1"});
    };
    dragToTimeline(rowY, 120);
    const std::string refused = "message box [Tarvok Plenar2]\nこのファイルには対応していません\n" + (media / "b.zzz").string();
    dragToTimeline(rowY + kListRow, 180);
    EXPECT_TRUE(waitUntil([&] { return contains(run.allLogText(logs), refused); })) << run.allLogText(logs);
    dragToTimeline(rowY + 2 * kListRow, 180);
    const std::string second = "このファイルには対応していません\n" + (media / "c2.zzz").string();
    EXPECT_TRUE(waitUntil([&] { return contains(run.allLogText(logs), second); })) << run.allLogText(logs);
    // A right click on the list is the pane's: its menu (automation logs it unshown).
    const std::string menuLine = "popup menu not shown in automation mode.";
    auto menus = [&] {
        const std::string log = run.allLogText(logs);
        size_t n = 0;
        for (size_t at = log.find(menuLine); at != std::string::npos; at = log.find(menuLine, at + 1))
            ++n;
        return n;
    };
    const size_t menusBefore = menus();
    input(at(paneX + 40, rowY + 6 * kListRow));
    input({"click", "3"});
    EXPECT_TRUE(waitUntil([&] { return menus() > menusBefore; }));

    ASSERT_TRUE(run.terminate(60000));
    const std::string resumed = run.readFile(run.dataFolder() / "resume.tvp2");
    EXPECT_TRUE(contains(resumed, "ファイル=" + (media / "a.png").string())) << resumed;
    const std::string settings = run.readFile(run.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(contains(settings, "FolderPath=" + media.string() + "\r\n")) << settings;
}

TEST_F(DesktopScreen, SigtermEndsTheProgramInOrderKeepingUnsavedEditsForTheNextStart)
{
    ProgramRun run;
    run.environment.remove("TARVOK2_AUTOMATION");
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", display);
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n[Edit]\r\nEditResume=1\r\n");
    // The project of the last run comes back with its edits unsaved.
    run.writeFile(run.dataFolder() / "resume.tvp2",
        sceneHeader(640, 360) + object(0, 3, 0, 29, {"図形\nサイズ=77", "標準描画"}));
    run.start();
    const fs::path logs = run.dataFolder() / "Log";
    // A warning box may come first (a GPU without ordered pixel access): a user closes it.
    ASSERT_TRUE(waitUntil([&] {
        if (run.allLogText(logs).find("startup finished.") != std::string::npos)
            return true;
        answerMessageBoxes(display);
        return false;
    }, 2 * kScreenWaitMs)) << run.standardError();
    EXPECT_TRUE(TestSupport::hasRunningMarker(run.dataFolder()));

    ASSERT_TRUE(run.terminate(60000)) << "still running after SIGTERM";
    EXPECT_FALSE(run.crashed()) << run.standardError();
    EXPECT_EQ(run.exitCode(), 0);
    const std::string settings = run.readFile(run.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(contains(settings, "[Player]")) << settings;
    EXPECT_TRUE(contains(run.allLogText(logs), "shutdown started.")) << run.allLogText(logs);
    EXPECT_FALSE(TestSupport::hasRunningMarker(run.dataFolder()));
    ASSERT_TRUE(fs::exists(run.dataFolder() / "recover.tvp2"));
    EXPECT_TRUE(contains(run.readFile(run.dataFolder() / "recover.tvp2"), "サイズ=77"));
}

} // namespace
