// The real program: a project opened from the command line comes back as the resume copy
// at shutdown, and a killed editor's work is offered and restored at the next start and
// kept as an exception backup; a background task that fails ends the program the same way.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProgramInstall.h"
#include "system/IniFile.h"
#include "system/Text.h"

namespace fs = std::filesystem;

namespace {

class Installation {
public:
    Installation()
    {
        std::string pattern = (fs::temp_directory_path() / "tarvok2-edit-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "bin" / "data");
        TestSupport::placeProgram(TARVOK2_BINARY, root / "bin" / "tarvok2");
        fs::copy(TARVOK2_ASSET_DIR, root / "bin" / "assets", fs::copy_options::recursive);
    }
    ~Installation()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path data() const { return root / "bin" / "data"; }
    void write(const fs::path& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string read(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void start(const QStringList& arguments, const fs::path& answers = {})
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TARVOK2_AUTOMATION", "1");
        if (!answers.empty())
            environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString(answers.string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_DATA_HOME", QString::fromStdString((root / "xdg").string()));
        for (const QString& key : extra.keys())
            environment.insert(key, extra.value(key));
        process.setProcessEnvironment(environment);
        process.setProgram(QString::fromStdString((root / "bin" / "tarvok2").string()));
        process.setArguments(arguments);
        process.start();
        process.waitForStarted(10000);
    }
    // Waits until the file exists (or the program ended).
    bool waitFor(const fs::path& path, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (fs::exists(path))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForFinished(50);
        }
        return false;
    }
    // Waits until this run has marked itself as running.
    bool waitForStart(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (fs::exists(marker()))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForFinished(50);
        }
        return false;
    }
    // A run on the project that ends cleanly once it has started.
    void openAndClose(const fs::path& project)
    {
        start({QString::fromStdString(project.string())});
        ASSERT_TRUE(waitForStart());
        ASSERT_TRUE(terminate());
    }
    // Everything the runs logged so far.
    std::string log() const
    {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(data() / "Log", ec))
            text += read(entry.path());
        return text;
    }
    // Waits until the log holds the text so many times (or the program ended).
    bool waitForLog(const std::string& text, size_t times, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const std::string all = log();
            size_t n = 0;
            for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
                ++n;
            if (n >= times)
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForFinished(50);
        }
        return false;
    }
    // This run's marker and recovery snapshot.
    fs::path marker() const { return data() / ("running-" + std::to_string(process.processId()) + ".marker"); }
    fs::path snapshot() const { return data() / ("snapshot-" + std::to_string(process.processId()) + ".tvp2"); }
    bool terminate()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
    }
    void killHard()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    fs::path root;
    QProcess process;
    QProcessEnvironment extra; // more for the program's environment
};

const char* const kProject = "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
                             "[scene.0]\r\nscene=0\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n"
                             "[scene.1]\r\nscene=3\r\nname=二番\r\nvideo.width=320\r\nvideo.height=240\r\nvideo.rate=60\r\nvideo.scale=1\r\n"
                             "[layer.0]\r\nlayer=1\r\nname=背景\r\nlock=1\r\n"
                             "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,30,99\r\ncamera=0\r\ngroup=1\r\n"
                             "[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
                             "[0.2]\r\neffect.name=ぼかし\r\neffect.disable=1\r\n"
                             "[1]\r\nlayer=1\r\nframe=0,10\r\nclipping=1\r\ngroup=1\r\n[1.0]\r\neffect.name=ぼかし\r\n"
                             "[2]\r\nlayer=0\r\nframe=200,210\r\n[2.0]\r\neffect.name=登録されていない\r\n"
                             "[3]\r\nlayer=2\r\nscene=3\r\nframe=5,9\r\n[3.0]\r\neffect.name=ぼかし\r\n"
                             "[5]\r\nlayer=2\r\nframe=5,9\r\n[5.0]\r\neffect.name=ぼかし\r\n"
                             "[plugin.0]\r\nplugin.name=sample\r\nkey=value\r\n";

// Sections and values in order, the stored project path aside.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> contents(const std::string& text)
{
    System::IniFile document;
    document.loadMemory(text);
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
    for (const auto& name : document.sectionNames()) {
        auto& entry = out.emplace_back(name, std::vector<std::pair<std::string, std::string>>{});
        for (const auto& [key, value] : document.getSection(name).keyMap())
            if (key != "file")
                entry.second.emplace_back(key, value.text);
    }
    return out;
}

bool programAvailable() { return fs::exists(TARVOK2_BINARY) && fs::exists(TARVOK2_ASSET_DIR); }

TEST(Program, ResumeCopyEqualsTheOpenedProject)
{
    ASSERT_TRUE(programAvailable()) << "the program is not built";
    Installation install;
    install.write(install.data() / "tarvok2.ini", "[Edit]\r\nEditResume=1\r\n");
    const fs::path first = install.root / "first.tvp2";
    install.write(first, kProject);
    // The first run turns the hand-written file into the program's own form.
    ASSERT_NO_FATAL_FAILURE(install.openAndClose(first));
    const std::string canonical = install.read(install.data() / "resume.tvp2");
    ASSERT_FALSE(canonical.empty());
    EXPECT_EQ(canonical.find("[2]\r\nlayer=0\r\nframe=200"), std::string::npos); // the failed object
    EXPECT_EQ(canonical.find("layer=2\r\nframe=5,9"), std::string::npos);        // after the gap
    EXPECT_NE(canonical.find("[layer.0]\r\nlayer=1\r\nname=背景\r\nlock=1\r\n"), std::string::npos);
    EXPECT_NE(canonical.find("effect.disable=1"), std::string::npos);
    EXPECT_NE(canonical.find("plugin.name=sample\r\nkey=value\r\n"), std::string::npos);

    const fs::path a = install.root / "a.tvp2";
    install.write(a, canonical);
    fs::remove(install.data() / "resume.tvp2");
    install.start({QString::fromStdString(a.string())});
    ASSERT_TRUE(install.waitForStart());
    const fs::path marker = install.marker();
    ASSERT_TRUE(install.terminate());
    EXPECT_EQ(contents(install.read(install.data() / "resume.tvp2")), contents(canonical));
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Program, AKilledEditorsProjectIsOfferedAndRestored)
{
    ASSERT_TRUE(programAvailable()) << "the program is not built";
    Installation install;
    const fs::path a = install.root / "a.tvp2";
    install.write(a, kProject);
    install.start({QString::fromStdString(a.string())});
    ASSERT_TRUE(install.waitForStart());
    ASSERT_TRUE(install.waitFor(install.snapshot()));
    install.killHard();

    install.write(install.data() / "tarvok2.ini", "[Edit]\r\nEditResume=1\r\n");
    install.start({});
    ASSERT_TRUE(install.waitForStart());
    ASSERT_TRUE(install.terminate());
    const std::string restored = install.read(install.data() / "resume.tvp2");
    EXPECT_NE(restored.find("name=二番"), std::string::npos);
    EXPECT_NE(restored.find("effect.name=図形"), std::string::npos);
    EXPECT_FALSE(fs::exists(install.data() / "recover.tvp2"));
    // The killed run's state also stays as an exception backup.
    int exceptionBackups = 0;
    for (const auto& entry : fs::directory_iterator(install.data() / "Backup"))
        exceptionBackups += entry.path().filename().string().starts_with("ExceptionBackup_");
    EXPECT_EQ(exceptionBackups, 1);
}

// After a crash the user declines the recovery: the next start opens the empty project, not
// the resume project of the clean end before the crash, which is older than the work the
// crash cut short. A fatal signal removes that resume project at once; a kill that leaves
// no handler to run has it removed by the start that finds the dead run.
TEST(Program, DecliningTheRecoveryAfterACrashOpensNoOlderProject)
{
    ASSERT_TRUE(programAvailable()) << "the program is not built";
    for (const int signal : {SIGSEGV, SIGKILL}) {
        SCOPED_TRACE(signal == SIGSEGV ? "SIGSEGV" : "SIGKILL");
        Installation install;
        install.write(install.data() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n");
        // A clean end leaves the resume project (scene "二番").
        const fs::path a = install.root / "a.tvp2";
        install.write(a, kProject);
        ASSERT_NO_FATAL_FAILURE(install.openAndClose(a));
        ASSERT_NE(install.read(install.data() / "resume.tvp2").find("name=二番"), std::string::npos);

        // The next run works on another project (scene "三番") and dies.
        const fs::path b = install.root / "b.tvp2";
        std::string other = kProject;
        other.replace(other.find("name=二番"), std::string("name=二番").size(), "name=三番");
        install.write(b, other);
        install.start({QString::fromStdString(b.string())});
        ASSERT_TRUE(install.waitForStart());
        ASSERT_TRUE(install.waitFor(install.snapshot()));
        ::kill(pid_t(install.process.processId()), signal);
        install.process.waitForFinished(20000);
        ASSERT_EQ(install.process.exitStatus(), QProcess::CrashExit);
        if (signal == SIGSEGV) {
            EXPECT_TRUE(fs::exists(install.data() / "recover.tvp2"));
            EXPECT_FALSE(fs::exists(install.data() / "resume.tvp2"));
        }

        // キャンセル on the recovery box.
        const fs::path answers = install.root / "answers.json";
        install.write(answers, "[{\"dialog\": \"Tarvok Plenar2\", \"button\": \"Cancel\"}]");
        install.start({}, answers);
        ASSERT_TRUE(install.waitForLog("startup finished.", 3));
        const std::string log = install.log();
        EXPECT_NE(log.find("前回アプリケーションが正常に終了しませんでした"), std::string::npos) << log;
        EXPECT_NE(log.find("automation answer [Tarvok Plenar2] Cancel"), std::string::npos) << log;
        for (size_t at = log.find("load project file : "); at != std::string::npos;
             at = log.find("load project file : ", at + 1))
            EXPECT_EQ(log.substr(at, log.find('\n', at) - at).find("resume.tvp2"), std::string::npos) << log;
        ASSERT_TRUE(install.terminate());
        // The empty project was open; the crashed run's work stays as an exception backup.
        const std::string resumed = install.read(install.data() / "resume.tvp2");
        EXPECT_EQ(resumed.find("name=二番"), std::string::npos) << resumed;
        EXPECT_EQ(resumed.find("effect.name=図形"), std::string::npos) << resumed;
        EXPECT_FALSE(fs::exists(install.data() / "recover.tvp2"));
        std::string backups;
        for (const auto& entry : fs::directory_iterator(install.data() / "Backup"))
            if (entry.path().filename().string().starts_with("ExceptionBackup_"))
                backups += install.read(entry.path());
        EXPECT_NE(backups.find("name=三番"), std::string::npos);
    }
}

// A line break inside a settings value or a scene name costs neither the settings file nor
// the resume copy: both are written with a space in its place.
TEST(Program, ALineBreakInAValueOrANameBlocksNoSave)
{
    ASSERT_TRUE(programAvailable()) << "the program is not built";
    Installation install;
    install.write(install.data() / "tarvok2.ini", "[Edit]\r\nEditResume=1\r\nCustomMoveFrameA=5f\rX\r\n");
    const fs::path a = install.root / "a.tvp2";
    std::string project = kProject;
    project.replace(project.find("name=二番"), std::string("name=二番").size(), "name=二\r番");
    install.write(a, project);
    ASSERT_NO_FATAL_FAILURE(install.openAndClose(a));
    EXPECT_NE(install.read(install.data() / "resume.tvp2").find("name=二 番\r\n"), std::string::npos);
    const std::string settings = install.read(install.data() / "tarvok2.ini");
    EXPECT_NE(settings.find("CustomMoveFrameA=5f X\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[Logger]"), std::string::npos) << "the whole file was written";
}

} // namespace

// A render task that fails past every guard of its own: the worker logs it and goes on, the
// main window takes the failure over and ends the program with a box, keeping the project
// as an exception backup and as the copy the next start offers.
TEST(Program, AFailingWorkerTaskIsLoggedAndEndsTheProgramThroughRecovery)
{
    ASSERT_TRUE(programAvailable()) << "the program is not built";
    Installation install;
    install.write(install.data() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
    const fs::path a = install.root / "a.tvp2";
    install.write(a, kProject);
    install.extra.insert("TARVOK2_AUTOMATION_THROW_IN_FRAME_TASK", "0");
    install.start({QString::fromStdString(a.string())});
    ASSERT_TRUE(install.process.waitForFinished(60000)) << install.log();
    EXPECT_EQ(install.process.exitStatus(), QProcess::NormalExit);
    const std::string log = install.log();
    const std::string failed = "frame task failed. (frame 0)";
    const size_t logged = log.find("[Worker::WorkerThread::processTask] [RenderVideoWorker] exception.\n" + failed);
    const size_t box = log.find("show exception dialog.\n" + failed + "\n\nプロジェクトをバックアップしてアプリケーションを終了します");
    const size_t backup = log.find("exception backup : ");
    ASSERT_NE(logged, std::string::npos) << log;
    ASSERT_NE(box, std::string::npos) << log;
    ASSERT_NE(backup, std::string::npos) << log;
    EXPECT_LT(logged, box);
    EXPECT_LT(box, backup);
    EXPECT_NE(install.read(install.data() / "recover.tvp2").find("name=二番"), std::string::npos);
    int exceptionBackups = 0;
    for (const auto& entry : fs::directory_iterator(install.data() / "Backup"))
        exceptionBackups += entry.path().filename().string().starts_with("ExceptionBackup_");
    EXPECT_EQ(exceptionBackups, 1);
}
