#pragma once
// The real program on an X server (Xvfb) managed by a window manager (openbox), as on a
// desktop: the server itself, a screenshot through ffmpeg's x11grab, colour checks on it,
// input sent with xdotool as a user's mouse and keyboard, and what the server says of a
// window (its client area and the frame the window manager put around it).
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace TestSupport {

// How long a screen test waits for the X server and its window manager: a loaded machine
// may take long to start them, but one that never does fails the test rather than hang it.
constexpr int kServerStartMs = 120000;
// How long a screen test waits for the program's answer to one of its steps.
constexpr int kScreenWaitMs = 60000;

// Polls a condition until it holds or the time is up; a loaded machine may take long.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kScreenWaitMs, int stepMs = 100)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(stepMs);
    }
}

// Runs an X client on the display; its standard output, or a null string when it failed.
inline QString xClient(const QString& display, const QString& program, const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    if (!tool.waitForFinished(kScreenWaitMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    // Not null when it printed nothing.
    return QString::fromUtf8(tool.readAllStandardOutput()) + QStringLiteral("");
}

class XServer {
public:
    // On a display number that no other server uses (the server picks it); started: the
    // server answers and openbox manages its windows. When it does not come, failure says
    // which part did not.
    XServer()
    {
        if (!toolsPresent())
            return;
        keepServerErrors();
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(kServerStartMs)) {
            failure = "Xvfb did not start: " + server.errorString().toStdString();
            return;
        }
        // The server writes its display number once it takes clients.
        QByteArray number;
        waitUntil([&] {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() != QProcess::Running;
        }, kServerStartMs);
        if (number.trimmed().isEmpty()) {
            failure = server.state() == QProcess::Running
                ? "Xvfb did not tell its display number within " + std::to_string(kServerStartMs / 1000) + " s"
                : "Xvfb ended before it took clients: " + tail(serverErrors);
            return;
        }
        display = ":" + QString::fromLatin1(number.trimmed());
        // The manager has its own time: on a loaded machine the server alone may take most of
        // its own, and the manager as long again.
        startWindowManager(kServerStartMs);
    }
    explicit XServer(const QString& display) : display(display)
    {
        if (!toolsPresent())
            return;
        keepServerErrors();
        server.start("Xvfb", {display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(kServerStartMs)) {
            failure = "Xvfb did not start: " + server.errorString().toStdString();
            return;
        }
        startWindowManager(kServerStartMs);
    }
    ~XServer()
    {
        for (QProcess* p : {&windowManager, &server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
        for (const std::string& file : {serverErrors, managerErrors})
            if (!file.empty()) {
                std::error_code ec;
                std::filesystem::remove(file, ec);
            }
    }
    QString display;
    QProcess server;
    QProcess windowManager;
    bool started = false;
    // Why the server or its window manager is not there (empty when started).
    std::string failure;

private:
    // What the server and the manager write to their error output goes to files: nothing
    // reads a pipe while a test runs, and a full one would stop them (the server's keymap
    // warnings alone can fill it).
    std::string serverErrors, managerErrors;
    static std::string errorFile(const char* who)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string("tarvok2-") + who + "-XXXXXX")).string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            return {};
        ::close(fd);
        return pattern;
    }
    void keepServerErrors()
    {
        serverErrors = errorFile("xvfb");
        if (!serverErrors.empty())
            server.setStandardErrorFile(QString::fromStdString(serverErrors));
    }
    static std::string tail(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(400).toStdString() : std::string();
    }
    bool toolsPresent()
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                failure = std::string(tool) + " is not installed (tools/setup installs it)";
                return false;
            }
        return true;
    }
    void startWindowManager(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        auto left = [&] { return std::max(1000, timeoutMs - int(clock.elapsed())); };
        if (!waitUntil([&] {
                return server.state() == QProcess::Running && !xClient(display, "xprop", {"-root"}).isNull();
            }, left())) {
            failure = server.state() == QProcess::Running
                ? "the X server on " + display.toStdString() + " did not answer within "
                    + std::to_string(timeoutMs / 1000) + " s"
                : "Xvfb on " + display.toStdString() + " ended: " + tail(serverErrors);
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        windowManager.setProcessEnvironment(env);
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        managerErrors = errorFile("openbox");
        if (!managerErrors.empty())
            windowManager.setStandardErrorFile(QString::fromStdString(managerErrors), QIODevice::Append);
        // The manager is at work once it has announced itself on the root window (it takes a
        // second or two). One that ended on the way, or has not come to it in a long while,
        // is started again while there is time.
        std::string ended, said;
        int starts = 0;
        QElapsedTimer running;
        started = waitUntil([&] {
            if (windowManager.state() != QProcess::NotRunning && running.isValid() && running.elapsed() > kServerStartMs / 2) {
                ended = "openbox did not manage the server in " + std::to_string(running.elapsed() / 1000) + " s";
                windowManager.kill();
                windowManager.waitForFinished(5000);
            } else if (windowManager.state() == QProcess::NotRunning && starts > 0) {
                ended = "openbox ended (" + std::to_string(windowManager.exitCode()) + ")";
            }
            if (windowManager.state() == QProcess::NotRunning) {
                ++starts;
                windowManager.start("openbox", {"--sm-disable"});
                windowManager.waitForStarted(left());
                running.start();
            }
            said = xClient(display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).toStdString();
            return said.find("window id") != std::string::npos;
        }, left());
        if (!started)
            failure = "openbox did not manage the server on " + display.toStdString() + " within "
                + std::to_string(timeoutMs / 1000) + " s (" + std::to_string(starts) + " starts"
                + (ended.empty() ? "" : "; " + ended) + "; the root window said: " + said
                + "; openbox said: " + tail(managerErrors) + ")";
    }
};

// A screenshot takes ffmpeg a second on an idle machine and half a minute or more on a loaded
// one: it is let finish, as long as any screen wait, rather than cut short and taken again.
inline bool shoot(const QString& display, const std::filesystem::path& png)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                               "1920x1080", "-i", display, "-frames:v", "1", QString::fromStdString(png.string())});
    return ffmpeg.waitForFinished(kScreenWaitMs) && ffmpeg.exitCode() == 0;
}

// The screen once it has come to rest: two screenshots in a row the same (a program run
// without automation cannot say when it has drawn what it was asked to). Null when it did
// not rest in time.
inline QImage restingScreen(const QString& display, const std::filesystem::path& png)
{
    QImage last, now;
    const bool rested = waitUntil([&] {
        last = now;
        if (!shoot(display, png))
            return false;
        now = QImage(QString::fromStdString(png.string()));
        return !now.isNull() && now == last;
    });
    return rested ? now : QImage();
}

// A part of the screen recorded as pictures, several a second, from its first picture on: what
// shows only for a moment (a tip that goes after three seconds) is caught however slowly a
// loaded machine takes single screenshots.
class ScreenRecording {
public:
    ScreenRecording(const QString& display, const std::filesystem::path& folder, const QRect& area, int seconds)
        : folder(folder)
    {
        std::filesystem::create_directories(folder);
        ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-framerate",
                                   "8", "-video_size", "1920x1080", "-i", display, "-t", QString::number(seconds), "-vf",
                                   QString("crop=%1:%2:%3:%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
                                   QString::fromStdString((folder / "f%04d.png").string())});
        // Recording once the first picture is there.
        recording = ffmpeg.waitForStarted(kScreenWaitMs)
            && waitUntil([&] { return std::filesystem::exists(folder / "f0001.png") || ffmpeg.state() == QProcess::NotRunning; })
            && std::filesystem::exists(folder / "f0001.png");
    }
    // Every picture, once the recording has ended.
    std::vector<QImage> pictures()
    {
        ffmpeg.waitForFinished(2 * kScreenWaitMs);
        std::vector<QImage> out;
        for (int i = 1;; ++i) {
            const std::filesystem::path png = folder / QString::asprintf("f%04d.png", i).toStdString();
            if (!std::filesystem::exists(png))
                return out;
            out.emplace_back(QString::fromStdString(png.string()));
        }
    }
    bool recording = false;

private:
    std::filesystem::path folder;
    QProcess ffmpeg;
};

inline bool near(QRgb c, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

// Pale tooltip pixels in the box where a tip shown at a pointer resting at the point lies:
// below it and to its right, and as far to its left as asked (a tip near the screen's right
// edge is moved left).
inline int tooltipPixels(const QImage& screen, QPoint at, int left = 10)
{
    int n = 0;
    for (int py = std::max(0, at.y() + 10); py < std::min(screen.height(), at.y() + 60); ++py)
        for (int px = std::max(0, at.x() - left); px < std::min(screen.width(), at.x() + 220); ++px)
            n += near(screen.pixel(px, py), 255, 255, 220, 10);
    return n;
}

// A popup menu's highlight bar (the entry the keyboard is on) somewhere near a point: the
// menu opened there has taken the keyboard.
inline bool menuHighlightNear(const QImage& screen, int x, int y)
{
    for (int py = std::max(0, y - 450); py < std::min(screen.height(), y + 450); py += 3)
        for (int px = std::max(0, x - 450); px < std::min(screen.width(), x + 450); px += 6)
            if (near(screen.pixel(px, py), 48, 140, 198, 24))
                return true;
    return false;
}

// Sends input through the X server as a user's mouse and keyboard would.
inline bool xdotool(const QString& display, const QStringList& args)
{
    return !xClient(display, "xdotool", args).isNull();
}

// The first shown window whose title matches the pattern (a regular expression), as a
// decimal id; empty when there is none.
inline QString findWindow(const QString& display, const QString& titlePattern)
{
    const QStringList ids
        = xClient(display, "xdotool", {"search", "--onlyvisible", "--name", titlePattern}).split('\n', Qt::SkipEmptyParts);
    return ids.isEmpty() ? QString() : ids.first().trimmed();
}

// Where a window is on the screen: its client area and the frame the window manager drew
// around it (the same rectangle when it has none). Null rectangles when the server does not
// know the window.
struct WindowPlace {
    QRect client, frame;
};

inline WindowPlace windowPlace(const QString& display, const QString& id)
{
    WindowPlace place;
    const QString info = xClient(display, "xwininfo", {"-id", id});
    auto number = [&](const char* label) {
        const QRegularExpressionMatch m = QRegularExpression(QString(label) + ":\\s*(-?\\d+)").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    if (info.isEmpty())
        return place;
    place.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    place.frame = place.client;
    // left, right, top, bottom
    const QRegularExpressionMatch m = QRegularExpression("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")
                                          .match(xClient(display, "xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
    if (m.hasMatch())
        place.frame = place.client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
            m.captured(4).toInt());
    return place;
}

// The client area of the first shown window with a title that matches; null when there is none.
inline QRect clientArea(const QString& display, const QString& titlePattern)
{
    const QString id = findWindow(display, titlePattern);
    return id.isEmpty() ? QRect() : windowPlace(display, id).client;
}

#ifdef TARVOK2_DRAG_SOURCE
// Starts another program's window at (x, y) that drags the file through the desktop's drag
// protocol when pressed; its client area once it shows, null when it does not.
inline QRect startDragSource(QProcess& source, const QString& display, int x, int y, const std::filesystem::path& file)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    source.setProcessEnvironment(env);
    source.start(TARVOK2_DRAG_SOURCE, {QString::number(x), QString::number(y), QString::fromStdString(file.string())});
    if (!source.waitForReadyRead(20000))
        return {};
    QRect area;
    waitUntil([&] { return !(area = clientArea(display, "^drag source$")).isNull(); });
    return area;
}
#endif

// Presses at `from` and carries the pointer to `to` in steps, as a hand moves it, then two
// pixels on so that the target sees it rest there; the button stays down for the caller to
// look at what the target shows before it lets go. `program` is a session that takes input.
template <class Program>
void pressAndCarry(Program& program, QPoint from, QPoint to)
{
    program.input({"mousemove", QString::number(from.x()), QString::number(from.y())});
    program.input({"mousedown", "1"});
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8;
        program.input({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    program.input({"mousemove", QString::number(to.x() + 2), QString::number(to.y())});
}

// Without automation the program may greet with a message box (no ordered pixel access on
// this GPU): its default button takes it away, as a user's Return does. Only dialog windows
// are answered: while the program starts, its other windows may bear the same title, and a
// Return sent to them would reach the pane that has the keyboard.
inline void answerMessageBoxes(const QString& display)
{
    const QStringList ids
        = xClient(display, "xdotool", {"search", "--onlyvisible", "--name", "^Tarvok Plenar2$"}).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : ids) {
        const QString id = line.trimmed();
        if (!xClient(display, "xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).contains("DIALOG"))
            continue;
        xdotool(display, {"windowactivate", "--sync", id});
        xdotool(display, {"key", "Return"});
    }
}

} // namespace TestSupport
