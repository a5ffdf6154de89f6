// Start-up and shutdown wall time of the real program: from exec to the start-up-finished
// log line, and from SIGTERM to exit. Runs headless in automation mode from a private
// installation folder. Aim: both under 300 ms on an 8-core machine.
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ProgramStart.h"

namespace fs = std::filesystem;

int main()
{
    const fs::path root = ProgramStart::install();
    const QProcessEnvironment env = ProgramStart::automationEnvironment();

    std::vector<double> startMs, stopMs;
    const int runs = 7;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        std::ofstream(root / "data" / "tarvok2.ini", std::ios::binary) << "[Logger]\r\nFileLogLevel=1\r\n";
        QProcess p;
        const double started = ProgramStart::startUntilFinished(p, root, env, 20000);
        if (started < 0) {
            std::fprintf(stderr, "the program did not finish starting\n");
            return 1;
        }
        startMs.push_back(started);
        QElapsedTimer t;
        t.start();
        p.terminate();
        p.waitForFinished(20000);
        stopMs.push_back(t.nsecsElapsed() / 1e6);
    }
    fs::remove_all(root.parent_path());
    std::printf("start-up to running loop: median %.1f ms over %d runs\n", ProgramStart::median(startMs), runs);
    std::printf("SIGTERM to exit:          median %.1f ms over %d runs\n", ProgramStart::median(stopMs), runs);
    return 0;
}
