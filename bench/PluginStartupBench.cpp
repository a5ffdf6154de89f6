// What trusted general plugins add to the program's start-up: the real program from exec
// to the start-up-finished log line with no plugin and with 50 trusted copies of the
// general sample (each hashed, checked, loaded and registered). Aim: under 100 ms more.
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/FileTrust.h"

#include "ProgramStart.h"

namespace fs = std::filesystem;

namespace {

// Fresh data folder, optionally with `plugins` trusted copies of the sample.
void prepare(const fs::path& root, int plugins)
{
    fs::remove_all(root / "data");
    fs::create_directories(root / "data" / "Plugin");
    fs::permissions(root / "data" / "Plugin", fs::perms::owner_all);
    std::ofstream(root / "data" / "tarvok2.ini", std::ios::binary) << "[Logger]\r\nFileLogLevel=1\r\n";
    std::string trust;
    for (int i = 0; i < plugins; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "sample_%02d.tvx2", i);
        const fs::path target = root / "data" / "Plugin" / name;
        fs::copy_file(fs::path(TARVOK2_SAMPLE_DIR) / "general_sample.tvx2", target);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        trust += std::string("[") + name + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(target.string()) + "\r\n";
    }
    std::ofstream(root / "data" / "module.ini", std::ios::binary) << trust;
}

// Milliseconds from exec to "startup finished."; negative on failure.
double startOnce(const fs::path& root, const QProcessEnvironment& env)
{
    QProcess p;
    const double ms = ProgramStart::startUntilFinished(p, root, env, 30000);
    p.terminate();
    p.waitForFinished(20000);
    return ms;
}

} // namespace

int main()
{
    const fs::path root = ProgramStart::install();
    const QProcessEnvironment env = ProgramStart::automationEnvironment();

    std::vector<double> without, with;
    const int runs = 7;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that both see the same machine.
        prepare(root, 0);
        const double a = startOnce(root, env);
        prepare(root, 50);
        const double b = startOnce(root, env);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "the program did not finish starting\n");
            return 1;
        }
        without.push_back(a);
        with.push_back(b);
    }
    fs::remove_all(root.parent_path());
    const double base = ProgramStart::median(without), plugins = ProgramStart::median(with);
    std::printf("start-up without plugins:     median %7.1f ms over %d runs\n", base, runs);
    std::printf("start-up with 50 trusted:     median %7.1f ms over %d runs\n", plugins, runs);
    std::printf("50 plugins add %.1f ms (%.2fx); aim < 100 ms\n", plugins - base, base > 0 ? plugins / base : 0.0);
    return 0;
}
