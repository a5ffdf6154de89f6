// The real program on an X server (Xvfb) with the object settings floating at a stored place: a
// drag on X's slider, a typed value and Ctrl+Z sent with xdotool as a user's mouse and keyboard end
// in the projects the offscreen run gives. Row positions follow the style's [Layout] sizes. Where a
// tool or the X server is missing the test fails and says which.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// The settings float at (1300, 100), 400 x 600, showing the focused figure on layer 0.
constexpr int kLeft = 1300, kTop = 100, kWidth = 400;
// style.conf [Layout]: header 48, rows of SettingItemHeight 22 + 2, label 110, margin 4,
// scroll bar 16. The block's header row is 22 + 4 high: a 2-pixel line, then its buttons
// (22 apart from the right edge, 16 square, 4 below the line) and the fold button at the
// left. X is the first row under it; its slider starts after the label and ends before the
// scroll bar, its bar between the half-height buttons.
constexpr int kRow = 22 + 2, kBlockHeader = 22 + 4, kSliderLeft = 4 + 110 + 4, kSliderRight = kWidth - 16 - 4;
constexpr int kBarX = kLeft + (kSliderLeft + kRow / 2 + kSliderRight - kRow / 2) / 2;
constexpr int kBarY = kTop + 48 + kBlockHeader + (kRow - 2) / 2;
// The second button from the right (the lock) and the fold button.
constexpr int kLockX = kLeft + kWidth - 16 - 2 * 22 + 8, kLockY = kTop + 48 + 2 + 4 + 8;
constexpr int kFoldX = kLeft + 11, kFoldY = kTop + 48 + 2 + 11;

class SettingScreenRun {
public:
    explicit SettingScreenRun(const QString& display) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n"
            "[Window.setting]\r\nfloating=1\r\nx=" + std::to_string(kLeft) + "\r\ny=" + std::to_string(kTop)
                + "\r\nw=" + std::to_string(kWidth) + "\r\nh=600\r\n[Setting]\r\nSliderMoveMode=0\r\n"
                  "[Edit]\r\nEditResume=1\r\n");
        const fs::path project = run.root / "p.tvp2";
        std::string focused = object(0, 0, 0, 599, {"図形", "標準描画"});
        focused.insert(focused.find("[0.0]"), "focus=1\n");
        run.writeFile(project, sceneHeader(640, 360) + focused + object(1, 1, 0, 599, {"図形", "標準描画"}));
        run.start({QString::fromStdString(project.string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs);
        // The stored place is the frame's: the client area lies inside it, where the window
        // manager's frame leaves it.
        const QRect client = started ? mainWindowShown(display, run, "オブジェクト設定") : QRect();
        if (!client.isNull())
            offset = client.topLeft() - QPoint(kLeft, kTop);
    }
    // Pointer positions are given as if the client area were at (kLeft, kTop).
    void input(QStringList args)
    {
        if (args.size() == 3 && args[0] == "mousemove")
            args = {args[0], QString::number(args[1].toInt() + offset.x()), QString::number(args[2].toInt() + offset.y())};
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    QPoint offset;
    // The project the program writes back when it ends.
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    // The value line of a key in a section of the project ("" when it has none).
    static std::string value(const std::string& project, const std::string& section, const std::string& key)
    {
        const size_t start = project.find("[" + section + "]");
        if (start == std::string::npos)
            return {};
        const size_t end = std::min(project.size(), project.find("\n[", start));
        const size_t at = project.find("\n" + key + "=", start);
        if (at == std::string::npos || at > end)
            return {};
        const size_t from = at + key.size() + 2;
        return project.substr(from, project.find_first_of("\r\n", from) - from);
    }
    // The value line of X in the first object's output section.
    static std::string x(const std::string& project) { return value(project, "0.1", "X"); }

    QString display;
    ProgramRun run;
    bool started = false;
};

TEST(SettingScreen, ASliderDragATypedValueAndAnUndoFromTheXServer)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    const QString y = QString::number(kBarY);
    auto drag = [&](SettingScreenRun& program) {
        program.input({"mousemove", QString::number(kBarX), y});
        program.input({"mousedown", "1"});
        for (int dx = 2; dx <= 10; dx += 2)
            program.input({"mousemove", QString::number(kBarX + dx), y});
        program.input({"mouseup", "1"});
    };
    {
        SettingScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        drag(program);
        EXPECT_EQ(SettingScreenRun::x(program.finish()), "10.00");
    }
    {
        SettingScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        drag(program);
        program.input({"key", "ctrl+z"});
        EXPECT_EQ(SettingScreenRun::x(program.finish()), "0.00");
        EXPECT_NE(program.run.allLogText(program.run.dataFolder() / "Log").find("Undo: 1"), std::string::npos);
    }
    {
        // A click without a drag opens the field; the typed value and Enter are one step.
        SettingScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        program.input({"mousemove", QString::number(kBarX), y});
        program.input({"click", "1"});
        program.input({"key", "ctrl+a", "BackSpace"});
        program.input({"type", "12.5"});
        program.input({"key", "Return"});
        EXPECT_EQ(SettingScreenRun::x(program.finish()), "12.50");
    }
    // The header's lock check locks the figure and its output; the fold button folds the
    // block; Ctrl+Z takes back the lock alone, folding being no edit.
    const auto lockAndFold = [](SettingScreenRun& program) {
        program.input({"mousemove", QString::number(kLockX), QString::number(kLockY)});
        program.input({"click", "1"});
        program.input({"mousemove", QString::number(kFoldX), QString::number(kFoldY)});
        program.input({"click", "1"});
    };
    {
        SettingScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        lockAndFold(program);
        const std::string project = program.finish();
        EXPECT_EQ(SettingScreenRun::value(project, "0.0", "display.lock"), "1");
        EXPECT_EQ(SettingScreenRun::value(project, "0.1", "display.lock"), "1");
        EXPECT_EQ(SettingScreenRun::value(project, "1.0", "display.lock"), "");
        EXPECT_EQ(SettingScreenRun::value(project, "0.0", "display.hide"), "1");
    }
    {
        SettingScreenRun program(display);
        ASSERT_TRUE(program.started) << program.run.standardError();
        lockAndFold(program);
        program.input({"key", "ctrl+z"});
        const std::string project = program.finish();
        EXPECT_EQ(SettingScreenRun::value(project, "0.0", "display.lock"), "");
        EXPECT_EQ(SettingScreenRun::value(project, "0.0", "display.hide"), "1");
    }
}

} // namespace
