// The main window on an X server (Xvfb) managed by openbox, as a user meets it: moved by its title
// bar and closed through the window manager, it comes back where it was left, frame included,
// restart after restart; its first place and a place half off the screen show the whole frame. The
// export's save dialog is one window whose name field has the keyboard: a typed name and Return
// write the file. Where a tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// A key as the user presses it. The server hands the program its keys in order, so the
// next one waits for nothing; what a key brings is waited for where it matters.
void pressKey(const QString& display, const QString& key) { xdotool(display, {"key", key}); }

// ファイル → ファイル出力 → AVIファイル出力 from the keyboard: F10 opens the File menu; the
// export list is its eighth item.
void openAviExport(const QString& display)
{
    pressKey(display, "F10");
    for (int i = 0; i < 8; ++i)
        pressKey(display, "Down");
    pressKey(display, "Right");
    pressKey(display, "Return");
}

// The program on the server with one project; its main window's X id once it is shown.
class MainRun {
public:
    explicit MainRun(const QString& display) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        project = run.root / "m.tvp2";
        run.writeFile(project, sceneHeader(64, 36) + object(0, 0, 0, 9, {"図形", "標準描画"}));
    }
    // Starts the program and waits for its main window, framed by the window manager and
    // come to rest: in automation mode once the program has handled the events up to then,
    // otherwise once its frame stays where it is between two looks. The window's id, empty
    // when it did not come.
    QString start()
    {
        const size_t before = logCount(run, "startup finished.");
        run.start({QString::fromStdString(project.string())});
        QString id;
        QRect last;
        const bool automation = run.environment.value("TARVOK2_AUTOMATION") == "1";
        waitUntil([&] {
            answerBoxes();
            if (logCount(run, "startup finished.") <= before)
                return false;
            id = findWindow(display, "^m\\.tvp2");
            if (id.isEmpty())
                return false;
            const WindowPlace place = windowPlace(display, id);
            // Framed by the window manager.
            if (place.frame == place.client)
                return false;
            if (automation)
                return inputHandled(display, run);
            const bool resting = place.frame == last;
            last = place.frame;
            return resting;
        }, 2 * kScreenWaitMs);
        return id;
    }
    // Without automation the program may greet with a box (no ordered pixel access on this
    // GPU): its default button takes it away.
    void answerBoxes()
    {
        if (run.environment.value("TARVOK2_AUTOMATION") == "1")
            return;
        answerMessageBoxes(display);
    }
    // The frame of the main window.
    QRect frame(const QString& id) const { return windowPlace(display, id).frame; }
    // Alt+F4: the window manager asks the window to close.
    bool closeByWindowManager(const QString& id)
    {
        xdotool(display, {"windowactivate", "--sync", id});
        xdotool(display, {"key", "alt+F4"});
        return run.waitForExit(kScreenWaitMs);
    }
    QString display;
    ProgramRun run;
    fs::path project;
};

bool near2(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2 && std::abs(a.width() - b.width()) <= 2
        && std::abs(a.height() - b.height()) <= 2;
}

std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

// Each test on a server of its own.
class MainWindowScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>();
        if (!ScreenSession::usable(*server))
            return; // the failure says why
        program = std::make_unique<MainRun>(server->display);
    }
    // Starts the program as a user runs it, its dialogs shown and waiting for the user, the
    // main window at (100, 50), 1280 x 720, and active; its id, empty when it did not come.
    QString startInteractive()
    {
        program->run.environment.remove("TARVOK2_AUTOMATION");
        program->run.writeFile(program->run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=100\r\ny=50\r\nw=1280\r\nh=720\r\n");
        const QString id = program->start();
        if (!id.isEmpty())
            xdotool(server->display, {"windowactivate", "--sync", id});
        return id;
    }
    std::unique_ptr<XServer> server;
    std::unique_ptr<MainRun> program;
};

TEST_F(MainWindowScreen, TheWindowComesBackWhereItWasLeftFrameIncluded)
{
    program->run.writeFile(program->run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");

    // The first start: the whole frame at the corner of the screen, its title bar on it.
    QString id = program->start();
    ASSERT_FALSE(id.isEmpty()) << program->run.standardError();
    const QRect first = program->frame(id);
    EXPECT_TRUE(near2(first, QRect(0, 0, 1280, 720))) << rectText(first);

    // Dragged by its title bar 101 to the right and 120 down, then closed by the window manager.
    const int grabX = first.x() + 300, grabY = first.y() + (windowPlace(server->display, id).client.y() - first.y()) / 2;
    // The window manager takes the pointer's events in the order they come.
    xdotool(server->display, {"mousemove", QString::number(grabX), QString::number(grabY)});
    xdotool(server->display, {"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        xdotool(server->display,
            {"mousemove", QString::number(grabX + 101 * step / 4), QString::number(grabY + 120 * step / 4)});
    xdotool(server->display, {"mouseup", "1"});
    const QRect moved(first.x() + 101, first.y() + 120, first.width(), first.height());
    EXPECT_TRUE(waitUntil([&] { return near2(program->frame(id), moved); }, kScreenWaitMs)) << rectText(program->frame(id));
    const QRect left = program->frame(id);
    ASSERT_TRUE(program->closeByWindowManager(id));
    const std::string ini = program->run.readFile(program->run.dataFolder() / "tarvok2.ini");
    EXPECT_NE(ini.find("x=" + std::to_string(left.x())), std::string::npos) << ini;
    EXPECT_NE(ini.find("y=" + std::to_string(left.y())), std::string::npos) << ini;

    // Twice back, and it stays where it was left.
    for (int restart = 0; restart < 2; ++restart) {
        id = program->start();
        ASSERT_FALSE(id.isEmpty());
        EXPECT_TRUE(near2(program->frame(id), left)) << restart << ": " << rectText(program->frame(id)) << " left "
                                                     << rectText(left);
        ASSERT_TRUE(program->closeByWindowManager(id));
    }

    // A place with the frame half off the screen: the whole frame comes onto it.
    program->run.writeFile(program->run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=1500\r\ny=-200\r\nw=800\r\nh=600\r\n");
    id = program->start();
    ASSERT_FALSE(id.isEmpty());
    const QRect shown = program->frame(id);
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(shown)) << rectText(shown);
    EXPECT_TRUE(near2(shown, QRect(1920 - 800, 0, 800, 600))) << rectText(shown);
    EXPECT_TRUE(program->closeByWindowManager(id));
}

// The preview draws the project's frame right after start-up (its copy into the window's
// picture is made when the first frame comes, once the device, made while start-up goes
// on, is there): an orange figure covering a 16:9 scene shows as an orange 16:9 area.
TEST_F(MainWindowScreen, ThePreviewShowsTheFirstFrameAfterStartUp)
{
    program->run.writeFile(program->run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
    program->run.writeFile(program->project,
        sceneHeader(640, 360) + object(0, 0, 0, 9, {"図形\n図形の種類=背景\n色=ff8040", "標準描画"}));
    const QString id = program->start();
    ASSERT_FALSE(id.isEmpty()) << program->run.standardError();
    const QRect client = windowPlace(server->display, id).client;
    const fs::path png = program->run.root / "preview.png";
    QRect orange;
    EXPECT_TRUE(waitUntil([&] {
        if (!shoot(server->display, png))
            return false;
        const QImage screen(QString::fromStdString(png.string()));
        orange = QRect();
        for (int y = client.top(); y <= client.bottom(); y += 2)
            for (int x = client.left(); x <= client.right(); x += 2)
                if (near(screen.pixel(x, y), 0xff, 0x80, 0x40, 8))
                    orange |= QRect(x, y, 1, 1);
        return orange.width() > 200;
    }, kScreenWaitMs)) << "no orange picture in " << rectText(client);
    EXPECT_NEAR(double(orange.width()) / orange.height(), 16.0 / 9.0, 0.1) << rectText(orange);
    EXPECT_TRUE(client.contains(orange)) << rectText(orange) << " in " << rectText(client);
    program->run.terminate();
}

TEST_F(MainWindowScreen, TheExportDialogIsOneWindowAndATypedNameWithReturnWritesTheFile)
{
    const QString id = startInteractive();
    ASSERT_FALSE(id.isEmpty()) << program->run.standardError();

    auto key = [&](const QString& k) { pressKey(server->display, k); };
    openAviExport(server->display);
    // Counted once the window manager has taken the dialog in: by then every window the
    // dialog shows is mapped.
    QStringList dialogs;
    waitUntil([&] {
        dialogs = xClient(server->display, "xdotool", {"search", "--onlyvisible", "--name", "AVIファイル出力"})
                      .split('\n', Qt::SkipEmptyParts);
        return !dialogs.isEmpty()
            && xClient(server->display, "xprop", {"-id", dialogs.first().trimmed(), "WM_STATE"}).contains("Normal");
    }, kScreenWaitMs);
    dialogs = xClient(server->display, "xdotool", {"search", "--onlyvisible", "--name", "AVIファイル出力"})
                  .split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(dialogs.size(), 1) << "the export dialog is one window";

    // The strip's 設定 button stands in the column of 保存 and キャンセル, inside the window:
    // near the right edge, the buttons' rows below the file list show their right borders in
    // one column (a rounded corner a few pixels in), down to the window's bottom.
    {
        const QRect area = clientArea(server->display, "AVIファイル出力");
        ASSERT_FALSE(area.isNull());
        // The pointer away from the buttons, and the dialog drawn without its hover.
        xdotool(server->display, {"mousemove", "0", "0"});
        const fs::path png = program->run.root / "dialog.png";
        std::set<int> edges;
        int lowest = -1;
        waitUntil([&] {
            edges.clear();
            lowest = -1;
            if (!shoot(server->display, png))
                return false;
            const QImage screen(QString::fromStdString(png.string()));
            for (int y = area.bottom() - 100; y <= area.bottom(); ++y)
                for (int x = area.right(); x > area.right() - 40; --x)
                    if (near(screen.pixel(x, y), 0xab, 0xab, 0xab, 12)) {
                        edges.insert(x);
                        lowest = y;
                        break;
                    }
            return !edges.empty() && *edges.rbegin() - *edges.begin() <= 4 && lowest > area.bottom() - 24;
        }, kScreenWaitMs);
        ASSERT_FALSE(edges.empty());
        EXPECT_LE(*edges.rbegin() - *edges.begin(), 4) << "the buttons' right edges are not in one column";
        EXPECT_GT(lowest, area.bottom() - 24) << "no button at the window's bottom";
    }

    // The name field has the keyboard.
    const fs::path written = program->run.root / "clip.avi";
    xdotool(server->display, {"type", "--delay", "30", QString::fromStdString((program->run.root / "clip").string())});
    key("Return");
    EXPECT_TRUE(waitUntil([&] {
        std::error_code ec;
        return fs::file_size(written, ec) > 0 && !ec;
    }, 2 * kScreenWaitMs)) << "no " << written;
    program->run.terminate();
}

// While an export runs the window takes no input, and its five menus say so: their titles on
// the menu bar are painted grey, not in the live black they have before the export.
TEST_F(MainWindowScreen, TheMenusAreGreyWhileAnExportRuns)
{
    program->run.environment.remove("TARVOK2_AUTOMATION");
    program->run.writeFile(program->run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=100\r\ny=50\r\nw=1280\r\nh=720\r\n");
    // Long enough to be running when the screen is read: a blurred figure over many frames.
    program->run.writeFile(program->project,
        sceneHeader(640, 360) + object(0, 0, 0, 99999, {"図形\nサイズ=300", "ぼかし\n範囲=200", "標準描画"}));
    const QString id = program->start();
    ASSERT_FALSE(id.isEmpty()) << program->run.standardError();
    xdotool(server->display, {"windowactivate", "--sync", id});
    xdotool(server->display, {"mousemove", "0", "0"});
    const QRect client = windowPlace(server->display, id).client;
    // The darkest grey of the menu titles: black while live.
    auto titleInk = [&](const char* name) {
        const fs::path png = program->run.root / name;
        if (!shoot(server->display, png))
            return -1;
        const QImage screen(QString::fromStdString(png.string()));
        int darkest = 255;
        for (int y = client.top(); y < client.top() + 20; ++y)
            for (int x = client.left(); x < client.left() + 300; ++x)
                darkest = std::min(darkest, qGray(screen.pixel(x, y)));
        return darkest;
    };
    // The titles as the active window draws them.
    int live = -1;
    waitUntil([&] { return (live = titleInk("live.png")) >= 0 && live < 60; }, kScreenWaitMs);
    ASSERT_GE(live, 0);
    EXPECT_LT(live, 60) << "the live menu titles are not dark";

    auto key = [&](const QString& k) { pressKey(server->display, k); };
    openAviExport(server->display);
    // Typed once the window manager has taken the dialog in (and given it the keyboard).
    ASSERT_TRUE(waitUntil([&] {
        const QString dialog = findWindow(server->display, "AVIファイル出力");
        return !dialog.isEmpty() && xClient(server->display, "xprop", {"-id", dialog, "WM_STATE"}).contains("Normal");
    }, kScreenWaitMs));
    const fs::path written = program->run.root / "long.avi";
    xdotool(server->display, {"type", "--delay", "30", QString::fromStdString((program->run.root / "long").string())});
    key("Return");
    ASSERT_TRUE(program->run.waitForLog(program->run.dataFolder() / "Log", "export file start", kScreenWaitMs));
    xdotool(server->display, {"mousemove", "0", "0"});
    int locked = -1;
    waitUntil([&] { return (locked = titleInk("locked.png")) > live + 60; }, kScreenWaitMs);
    EXPECT_GT(locked, live + 60) << "the menu titles look live during the export";
    EXPECT_EQ(logCount(program->run, "export file complete"), 0u) << "the export ended before the screen was read";
    program->run.terminate();
}

} // namespace

// A centred dialog sits in the middle of the main window as the window manager frames both:
// the dialog's frame over the main window's frame, so that its title bar counts on both sides.
TEST_F(MainWindowScreen, ACentredDialogsFrameIsCentredOverTheMainWindowsFrame)
{
    const QString id = startInteractive();
    ASSERT_FALSE(id.isEmpty()) << program->run.standardError();
    pressKey(server->display, "ctrl+n");
    QString dialog;
    ASSERT_TRUE(waitUntil([&] {
        dialog = findWindow(server->display, "^プロジェクトを新規作成$");
        return !dialog.isEmpty() && windowPlace(server->display, dialog).frame != windowPlace(server->display, dialog).client;
    }, kScreenWaitMs)) << "no framed dialog";
    // The dialog is centred once it is placed: until then it may stand where it was mapped.
    auto centred = [&] {
        const WindowPlace owner = windowPlace(server->display, id), shown = windowPlace(server->display, dialog);
        return std::abs(shown.frame.center().x() - owner.frame.center().x()) <= 1
            && std::abs(shown.frame.center().y() - owner.frame.center().y()) <= 1;
    };
    waitUntil(centred, kScreenWaitMs);
    const WindowPlace owner = windowPlace(server->display, id), shown = windowPlace(server->display, dialog);
    EXPECT_NEAR(shown.frame.center().x(), owner.frame.center().x(), 1)
        << rectText(shown.frame) << " over " << rectText(owner.frame);
    EXPECT_NEAR(shown.frame.center().y(), owner.frame.center().y(), 1)
        << rectText(shown.frame) << " over " << rectText(owner.frame);
    pressKey(server->display, "Escape");
    program->run.terminate();
}
