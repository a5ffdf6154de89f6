#pragma once
// One run of the real program on an X server for a screen test: a window manager (openbox)
// when none runs yet, the user's settings and a project written first, popup menus opened
// for the input sent with xdotool, the project saved with Ctrl+S and read back, and where a
// pane's window shows its client area. Skips are the caller's: see available().
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ProgramRun.h"
#include "app/XScreen.h"

namespace TestSupport {

class ScreenSession {
public:
    // What the screen tests need on the machine.
    static bool available()
    {
        for (const char* tool : {"Xvfb", "xdotool", "ffmpeg", "xwininfo", "xprop"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }
    // Polls until the condition holds or the time is up (a loaded machine may be slow).
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QThread::msleep(100);
        }
        return true;
    }
    static QString runTool(const QString& display, const QString& program, const QStringList& args)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        tool.setProcessEnvironment(env);
        tool.start(program, args);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // settings: the sections of tarvok2.ini beside the logger's and the main window's; answers:
    // the automation answers for the dialogs the run opens (a JSON array), or empty.
    ScreenSession(const QString& display, const std::string& settings, const std::string& project,
        const std::string& answers = {})
        : display(display)
    {
        startWindowManager();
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
        run.start({QString::fromStdString(projectPath().string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 60000);
        // The floating panes are shown after start-up; give the server time to map them.
        QThread::msleep(1500);
    }
    ~ScreenSession()
    {
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            if (!windowManager.waitForFinished(5000))
                windowManager.kill();
        }
    }

    std::filesystem::path projectPath() const { return run.root / "p.tvp2"; }

    void input(const QStringList& args, int settleMs = 200)
    {
        EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString();
        QThread::msleep(settleMs);
    }
    // Ctrl+S, then the project file once the program logged its save.
    std::string save()
    {
        const std::string marker = "save project file";
        const size_t before = count(marker);
        input({"key", "ctrl+s"});
        EXPECT_TRUE(waitFor([&] { return count(marker) > before; })) << "no save logged";
        return run.readFile(projectPath());
    }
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
    // Waits for a popup menu opened at the mouse pointer (x, y): its light body beside the
    // pointer, over the program's dark panes.
    bool waitForMenuAt(int x, int y)
    {
        return waitFor([&] {
            const QImage s = shot();
            if (s.isNull())
                return false;
            const QRgb c = s.pixel(x + 40, y + 12);
            return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
        });
    }
    // The client area of the shown window with this title; null until it is mapped.
    QRect clientArea(const QString& title)
    {
        QRect area;
        waitFor([&] {
            const QStringList ids
                = runTool(display, "xdotool", {"search", "--onlyvisible", "--name", title}).split('\n', Qt::SkipEmptyParts);
            if (ids.isEmpty())
                return false;
            const QString info = runTool(display, "xwininfo", {"-id", ids.first().trimmed()});
            auto number = [&](const char* label) {
                const auto m = QRegularExpression(QString(label) + ":\\s*(-?\\d+)").match(info);
                return m.hasMatch() ? m.captured(1).toInt() : 0;
            };
            area = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                number("Height"));
            return area.width() > 0;
        });
        return area;
    }
    size_t count(const std::string& text) const
    {
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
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

private:
    // Windows are placed, framed and focused as on a desktop.
    void startWindowManager()
    {
        if (QStandardPaths::findExecutable("openbox").isEmpty()
            || runTool(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        windowManager.setProcessEnvironment(env);
        windowManager.start("openbox", {"--sm-disable"});
        waitFor([&] { return runTool(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); },
            10000);
    }

    QProcess windowManager;
};

} // namespace TestSupport
