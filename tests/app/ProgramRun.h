#pragma once
// Runs the real program from a private installation folder (a copy of the executable with
// the assets beside it), so each test owns its data folder.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace TestSupport {

// The largest resident size of the programs this process has waited for, in MiB (each test
// runs in a process of its own).
inline double peakChildMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

class ProgramRun {
public:
    // Copies the executable and the assets into a fresh folder. withDataFolder creates the
    // empty data folder beside the executable.
    explicit ProgramRun(bool withDataFolder = true);
    ~ProgramRun();

    std::filesystem::path root;        // the installation folder
    std::filesystem::path dataFolder() const { return root / "data"; }
    QProcessEnvironment environment;   // automation and offscreen set

    void writeFile(const std::filesystem::path& path, const std::string& bytes) const;
    std::string readFile(const std::filesystem::path& path) const;

    void start(const QStringList& arguments = {});
    // Writes tarvok2.ini (the file log at INFO, then the settings) and the answers file, runs
    // the program on the project until it closes itself after the last step, and returns
    // the log.
    std::string runSteps(const std::string& answers, const std::string& settings = {},
        const std::filesystem::path& project = {});
    // Starts a tool built beside the program, copied into the installation folder first so
    // that it finds the same assets and data folder.
    void startTool(const std::filesystem::path& binary, const QStringList& arguments);
    // Waits until some file in the log folder holds the text (or the process ended). The
    // default bounds are generous: a loaded machine starts and ends the program slowly, and a
    // wait that ends early costs nothing.
    bool waitForLog(const std::filesystem::path& logFolder, const std::string& text, int timeoutMs = 60000);
    // SIGTERM, then waits for the exit.
    bool terminate(int timeoutMs = 60000);
    bool waitForExit(int timeoutMs = 60000);
    int exitCode() const { return process.exitCode(); }
    bool crashed() const { return process.exitStatus() != QProcess::NormalExit; }
    std::string standardError();
    std::string standardOutput();

    std::string allLogText(const std::filesystem::path& logFolder) const;

private:
    QProcess process;
    std::string errorText;
    std::string outputText;
};

} // namespace TestSupport
