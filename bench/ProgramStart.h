#pragma once
// What the start-up benches share: a private installation of the real program (binary and
// assets, TARVOK2_BINARY and TARVOK2_ASSET_DIR) in a temporary folder, run headless in
// automation mode and timed from exec to its log line "startup finished.".
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramInstall.h"

namespace ProgramStart {

namespace fs = std::filesystem;

inline bool logHas(const fs::path& folder, const char* text)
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

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The installation's folder ("bin" inside a new temporary folder; remove its parent).
inline fs::path install()
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path root = fs::path(::mkdtemp(pattern.data())) / "bin";
    fs::create_directories(root);
    TestSupport::placeProgram(TARVOK2_BINARY, root / "tarvok2");
    fs::copy(TARVOK2_ASSET_DIR, root / "assets", fs::copy_options::recursive);
    return root;
}

inline QProcessEnvironment automationEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOK2_AUTOMATION", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Starts the installation's program; milliseconds until its data folder's log says start-up
// finished, or negative when it ends first or takes longer than limitMs. It is left running.
inline double startUntilFinished(QProcess& p, const fs::path& root, const QProcessEnvironment& env, int limitMs)
{
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QString::fromStdString((root / "tarvok2").string()), {});
    while (!logHas(root / "data" / "Log", "startup finished.")) {
        if (t.elapsed() > limitMs || (p.state() == QProcess::NotRunning && t.elapsed() > 100))
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace ProgramStart
