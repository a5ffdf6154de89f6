/*
 * Sets up a throwaway installation under the temporary folder, runs the program or a tool in it
 * and gathers its files, logs and output. The constructor fixes the folder layout and the
 * environment; a start applies that environment, so changes to it must be made before. One
 * QProcess serves every start, which means a run has to end before the next begins. Waiting and
 * reading go through the same object, and the captured output adds up over the runs until the
 * destructor removes the folder.
 */
#include "app/ProgramRun.h"
#include "ProgramInstall.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace TestSupport {

ProgramRun::ProgramRun(bool withDataFolder)
{
    // mkdtemp writes the final name over the X's, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "tarvok2-run-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "bin");
    // From here root is the bin folder; its parent is the temporary folder, which also holds "xdg"
    // and is what the destructor removes.
    root = root / "bin";
    placeProgram(TARVOK2_BINARY, root / "tarvok2");
    fs::copy(TARVOK2_ASSET_DIR, root / "assets", fs::copy_options::recursive);
    if (withDataFolder)
        fs::create_directories(dataFolder());
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVOK2_AUTOMATION", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Never the real user's folder, whatever the test does.
    environment.insert("XDG_DATA_HOME", QString::fromStdString((root.parent_path() / "xdg").string()));
}

ProgramRun::~ProgramRun()
{
    // A program still running could go on writing into the folder while it is being removed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(root.parent_path(), ec);
}

void ProgramRun::writeFile(const fs::path& path, const std::string& bytes) const
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written
    // before a program is started on the file. Binary mode keeps "\r\n" as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ProgramRun::readFile(const fs::path& path) const
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ProgramRun::start(const QStringList& arguments)
{
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString((root / "tarvok2").string()));
    process.setArguments(arguments);
    process.start();
    process.waitForStarted(10000);
}

std::string ProgramRun::runSteps(const std::string& answers, const std::string& settings, const fs::path& project)
{
    // The settings follow directly after the [Logger] lines, so they need a section header of
    // their own unless they belong to the logger.
    writeFile(dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n" + settings);
    writeFile(root / "answers.json", answers);
    environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((root / "answers.json").string()));
    start(project.empty() ? QStringList{} : QStringList{QString::fromStdString(project.string())});
    // These checks do not stop the function, so the caller gets the log even when the run failed.
    EXPECT_TRUE(waitForExit(120000)) << standardError();
    EXPECT_EQ(exitCode(), 0) << standardError();
    return allLogText(dataFolder() / "Log");
}

void ProgramRun::startTool(const fs::path& binary, const QStringList& arguments)
{
    const fs::path copy = root / binary.filename();
    // Copied on the first use only; a later start of the same tool runs the copy already there.
    if (!fs::exists(copy))
        placeProgram(binary, copy);
    process.setProcessEnvironment(environment);
    process.setProgram(QString::fromStdString(copy.string()));
    process.setArguments(arguments);
    process.start();
    process.waitForStarted(10000);
}

std::string ProgramRun::allLogText(const fs::path& logFolder) const
{
    std::string all;
    std::error_code ec;
    // With the error code, a log folder that does not exist yet reads as empty, which lets
    // waitForLog poll before the program has created it.
    for (const auto& e : fs::directory_iterator(logFolder, ec))
        if (e.path().extension() == ".log")
            all += readFile(e.path());
    return all;
}

bool ProgramRun::waitForLog(const fs::path& logFolder, const std::string& text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (allLogText(logFolder).find(text) != std::string::npos)
            return true;
        // Checked after the log on purpose: an exit is noticed in the wait below, and the next
        // round reads the log once more before giving up, so text written just before the end is
        // still found.
        if (process.state() == QProcess::NotRunning)
            return false;
        // Serves as the pause between two looks at the log, cut short when the process ends.
        process.waitForFinished(50);
    }
    return false;
}

bool ProgramRun::terminate(int timeoutMs)
{
    process.terminate();
    return waitForExit(timeoutMs);
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    const bool done = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    // Reading empties the process's buffer; appending keeps the text for repeated calls and across
    // several starts.
    errorText += process.readAllStandardError().toStdString();
    outputText += process.readAllStandardOutput().toStdString();
    return done;
}

std::string ProgramRun::standardError()
{
    errorText += process.readAllStandardError().toStdString();
    return errorText;
}

std::string ProgramRun::standardOutput()
{
    outputText += process.readAllStandardOutput().toStdString();
    return outputText;
}

} // namespace TestSupport
