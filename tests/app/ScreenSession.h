#pragma once
// One run of the real program on an X server for a screen test: the user's settings and a
// project written first, popup menus opened for the input sent with xdotool, the project
// saved with Ctrl+S and read back, and where a pane's window shows its client area. A
// screen test that cannot run fails: see unavailable().
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "app/ProgramRun.h"
#include "app/XScreen.h"

namespace TestSupport {

// A failed test shows what the program logged of its commands.
inline void printCommandLog(const ProgramRun& run)
{
    if (!::testing::Test::HasFailure())
        return;
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    for (size_t at = 0; at < log.size();) {
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        if (line.find("[INFO]") != std::string::npos && line.find("registerFont") == std::string::npos
            && line.find("Direct3D") == std::string::npos && line.find("Plugin::") == std::string::npos)
            std::fprintf(stderr, "%s\n", line.c_str());
        at = end + 1;
    }
}

// Ctrl+S, then the project file once the program has put the new one in its place (it
// writes a file beside it and renames that over the old one).
inline std::string saveWithCtrlS(const QString& display, const ProgramRun& run, const std::filesystem::path& project)
{
    auto stamp = [&] {
        struct stat st {};
        return ::stat(project.c_str(), &st) == 0 ? std::pair(st.st_ino, st.st_mtim.tv_nsec) : std::pair(ino_t(0), 0L);
    };
    const auto before = stamp();
    EXPECT_TRUE(xdotool(display, {"key", "ctrl+s"}));
    EXPECT_TRUE(waitUntil([&] { return stamp() != before; }, kScreenWaitMs)) << "the project was not saved";
    return run.readFile(project);
}

// How often the text stands in the program's logs.
inline size_t logCount(const ProgramRun& run, const std::string& text)
{
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// Waits until the program (in automation mode) has handled every input sent to the server
// before this call, and drawn what that input asked for: the root window's sync property
// changes behind the input, and the program logs its answer once it comes to the change.
// A run without automation cannot say: it takes its input in order all the same, and what
// the input brings is waited for by what the test reads next.
inline bool inputHandled(const QString& display, const ProgramRun& run)
{
    if (run.environment.value("TARVOK2_AUTOMATION") != "1")
        return true;
    static int sent = 0;
    const size_t before = logCount(run, "input sync.");
    if (xClient(display, "xprop",
            {"-root", "-f", "_TARVOK2_INPUT_SYNC", "32c", "-set", "_TARVOK2_INPUT_SYNC", QString::number(++sent)})
            .isNull())
        return false;
    return waitUntil([&] { return logCount(run, "input sync.") > before; }, kScreenWaitMs, 20);
}

// Input as a user's mouse and keyboard give it, once the program has handled the input
// before it. Two clicks in a row are kept further apart than a double click, as a user's
// separate clicks are, unless the input asks for a repeat itself.
inline bool sendInput(const QString& display, const ProgramRun& run, const QStringList& args)
{
    static QElapsedTimer lastPress;
    // Buttons 4 to 7 are the wheel's notches: no double click comes of them.
    const bool press = !args.isEmpty() && (args[0] == "click" || args[0] == "mousedown") && !args.contains("--repeat")
        && QStringList({"1", "2", "3"}).contains(args.last());
    if (press && lastPress.isValid() && lastPress.elapsed() < 600)
        QThread::msleep(600 - lastPress.elapsed());
    const bool sent = xdotool(display, args);
    if (press)
        lastPress.start();
    return sent && inputHandled(display, run);
}

// A window of the program with a title that matches, shown and taken in by the window
// manager (which puts the window in its normal state once it has placed and framed it),
// where it was at the last look (the program may still move or size it once it is shown),
// and every event up to then handled by the program; its client area, null when it did not
// come.
inline QRect mainWindowShown(const QString& display, const ProgramRun& run, const QString& titlePattern)
{
    QRect client;
    waitUntil([&] {
        const QString id = findWindow(display, titlePattern);
        if (id.isEmpty() || !xClient(display, "xprop", {"-id", id, "WM_STATE"}).contains("Normal"))
            return false;
        const QRect last = client;
        client = windowPlace(display, id).client;
        return !client.isNull() && client == last;
    }, kScreenWaitMs);
    if (!client.isNull() && !inputHandled(display, run))
        return {};
    return client;
}

class ScreenSession {
public:
    // Why a screen test cannot run here (empty when it can): the tools it drives the server
    // with, or the server with its window manager. tools/setup installs all of them, so a
    // screen test that cannot run has failed, and this records that failure: the caller
    // only leaves the test.
    static std::string unavailable(const XServer& server)
    {
        std::string why;
        for (const char* tool : {"xdotool", "ffmpeg"})
            if (why.empty() && QStandardPaths::findExecutable(tool).isEmpty())
                why = std::string(tool) + " is not installed (tools/setup installs it)";
        if (why.empty() && !server.started)
            why = server.failure.empty() ? "no X server with a window manager could be started" : server.failure;
        if (!why.empty())
            // Fatal, as FAIL() is, but without leaving this function: the test's body does not
            // run after a set-up that recorded it.
            GTEST_MESSAGE_AT_(__FILE__, __LINE__, "", ::testing::TestPartResult::kFatalFailure)
                << "the screen test cannot run: " << why;
        return why;
    }
    // Whether a screen test can run; when it cannot, its failure is recorded already.
    static bool usable(const XServer& server) { return unavailable(server).empty(); }

    // settings: the sections of tarvok2.ini beside the logger's and the main window's; answers:
    // the automation answers for the dialogs the run opens (a JSON array), or empty; prepare:
    // writes what else the program finds at its start (aliases, scripts).
    ScreenSession(const QString& display, const std::string& settings, const std::string& project,
        const std::string& answers = {}, const std::function<void(ProgramRun&)>& prepare = {})
        : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n[Edit]\r\nEditResume=1\r\n"
                + settings);
        if (!answers.empty()) {
            run.writeFile(run.root / "answers.json", answers);
            run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
        }
        run.writeFile(projectPath(), project);
        if (prepare)
            prepare(run);
        run.start({QString::fromStdString(projectPath().string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !mainWindowShown(display, run, "^p\\.tvp2").isNull();
    }
    ~ScreenSession() { printCommandLog(run); }
    std::filesystem::path projectPath() const { return run.root / "p.tvp2"; }

    // Sends the input and returns once the program has handled it. The second argument is
    // not waited any more (the program's handling is); it stays for the callers that give it.
    void input(const QStringList& args, int = 0)
    {
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    std::string save() { return saveWithCtrlS(display, run, projectPath()); }
    // A key, waiting until the program logged the text once more.
    void keyLogged(const QString& key, const std::string& marker)
    {
        const size_t before = count(marker);
        input({"key", key});
        EXPECT_TRUE(waitUntil([&] { return count(marker) > before; }, kScreenWaitMs)) << "not logged: " << marker;
    }
    // Ctrl+Z on the whole project.
    void undo() { keyLogged("ctrl+z", "[Undo::UndoService::undo]"); }
    // Ends the program (SIGTERM closes it as the close command does); the resumed project.
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    QImage shot()
    {
        const std::filesystem::path png = run.root / "screen.png";
        if (!shoot(display, png))
            return {};
        return QImage(QString::fromStdString(png.string()));
    }
    // Waits for a popup menu opened at the mouse pointer (x, y): its white body beside the
    // pointer, over the program's dark panes (a tooltip is pale yellow).
    bool waitForMenuAt(int x, int y)
    {
        return waitUntil([&] {
            const QImage s = shot();
            return !s.isNull() && near(s.pixel(x + 40, y + 12), 255, 255, 255, 12);
        }, kScreenWaitMs);
    }
    // Chooses the entry of the menu open at (x, y) that is the given number of Down keys away,
    // once the first key shows the menu has the keyboard (its highlight bar appears).
    void chooseInMenuAt(int x, int y, int downs)
    {
        EXPECT_TRUE(waitForMenuAt(x, y)) << "no menu";
        input({"key", "Down"});
        EXPECT_TRUE(waitUntil([&] {
            const QImage s = shot();
            for (int py = y; !s.isNull() && py < std::min(s.height(), y + 400); ++py)
                if (near(s.pixel(x + 40, py), 48, 140, 198, 24))
                    return true;
            return false;
        }, kScreenWaitMs)) << "the menu did not take the keyboard";
        for (int i = 1; i < downs; ++i)
            input({"key", "Down"});
        input({"key", "Return"});
    }
    // The client area of the shown window with this title, once the window manager has
    // framed it and the program has handled the events up to then.
    QRect clientArea(const QString& title) { return mainWindowShown(display, run, title); }
    // The client area of a floating pane once the window manager has put it in its place: the
    // same on two looks half a second apart (a loaded server maps and moves it in steps).
    QRect settledArea(const QString& title)
    {
        QRect last, now;
        waitUntil([&] {
            last = now;
            now = clientArea(title);
            return !now.isNull() && now == last;
        }, kScreenWaitMs, 500);
        return now;
    }
    size_t count(const std::string& text) const { return logCount(run, text); }
    // The value of a key in a section of a project text ("" when it has none).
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

    QString display;
    ProgramRun run;
    bool started = false;

};

} // namespace TestSupport
