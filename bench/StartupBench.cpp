// Start-up and shutdown wall time of the real program: from exec to the start-up-finished
// log line, and from SIGTERM to exit. Runs headless in automation mode from a private
// installation folder. Aim: both under 300 ms on an 8-core machine.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
bool logHas(const fs::path& folder, const char* text)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find(text) != std::string::npos)
            return true;
    }
    return false;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path root = fs::path(::mkdtemp(pattern.data())) / "bin";
    fs::create_directories(root / "data");
    fs::copy_file(TARVOK2_BINARY, root / "tarvok2");
    fs::copy(TARVOK2_ASSET_DIR, root / "assets", fs::copy_options::recursive);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOK2_AUTOMATION", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    std::vector<double> startMs, stopMs;
    const int runs = 7;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        std::ofstream(root / "data" / "tarvok2.ini", std::ios::binary) << "[Logger]\r\nFileLogLevel=1\r\n";
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QString::fromStdString((root / "tarvok2").string()), {});
        while (!logHas(root / "data" / "Log", "startup finished.")) {
            if (t.elapsed() > 20000 || (p.state() == QProcess::NotRunning && t.elapsed() > 100)) {
                std::fprintf(stderr, "the program did not finish starting\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        startMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        p.terminate();
        p.waitForFinished(20000);
        stopMs.push_back(t.nsecsElapsed() / 1e6);
    }
    fs::remove_all(root.parent_path());
    std::printf("start-up to running loop: median %.1f ms over %d runs\n", median(startMs), runs);
    std::printf("SIGTERM to exit:          median %.1f ms over %d runs\n", median(stopMs), runs);
    return 0;
}
