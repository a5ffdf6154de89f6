#pragma once
// The real program on an X server (Xvfb): the server itself, a screenshot through ffmpeg's
// x11grab, colour checks on it and input sent with xdotool as a user's mouse and keyboard.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <cstdlib>
#include <filesystem>

namespace TestSupport {

class XServer {
public:
    explicit XServer(const QString& display) : display(display)
    {
        server.start("Xvfb", {display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        started = server.waitForStarted(5000);
        QThread::msleep(500);
        started = started && server.state() == QProcess::Running;
    }
    ~XServer()
    {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
    QString display;
    QProcess server;
    bool started = false;
};

inline bool shoot(const QString& display, const std::filesystem::path& png)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                               "1920x1080", "-i", display, "-frames:v", "1", QString::fromStdString(png.string())});
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}

inline bool near(QRgb c, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

// Sends input through the X server as a user's mouse and keyboard would.
inline bool xdotool(const QString& display, const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    tool.setProcessEnvironment(env);
    tool.start("xdotool", args);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace TestSupport
