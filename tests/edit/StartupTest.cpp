// The edit service's start-up step, crash path, quiet saves, backups and the history
// entries a File menu offers.
#include "EditTestSupport.h"

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "edit/RecoverySnapshot.h"
#include "system/ProcessState.h"

namespace {

using namespace EditTest;
namespace fs = std::filesystem;

// A process id above the kernel's limit is never running.
constexpr int kGonePid = 4194305;

// One scene with CRLF line ends. storedPath lands in the file= line, so a test can tell a path
// kept from the text from one taken from the place the file was opened at.
std::string projectText(const char* sceneName, const std::string& storedPath = "")
{
    return std::string("[project]\r\nversion=2001900\r\nfile=") + storedPath
        + "\r\ndisplay.scene=0\r\n[scene.0]\r\nscene=0\r\nname=" + sceneName
        + "\r\nvideo.width=640\r\nvideo.height=480\r\nvideo.rate=30\r\nvideo.scale=1\r\n";
}

// begin() may run several times in one test, each run standing for a new start on the same data
// folder and the same service. Files left behind by one run are therefore input to the next.
class StartupTest : public EditServiceTest {
protected:
    // The recovery flag and the arguments live outside the fixture and would reach the next test
    // in this process. A flag left set by the crash test, for example, would stop later backups
    // from being written.
    void TearDown() override
    {
        System::recoveryInProgress = false;
        Edit::EditService::setArguments({});
        // Listeners registered under this fixture capture locals of a test body that has already
        // returned, so they go before the base class's teardown runs.
        if (auto* events = Event::EventService::get())
            events->removeListeners(this);
        EditServiceTest::TearDown();
    }
    std::string file(const std::string& name) const { return data + "/" + name; }
    std::u16string wideFile(const std::string& name) const { return FilesTest::wide(file(name)); }
    void write(const std::string& name, const std::string& text) const { FilesTest::writeBytes(file(name), text); }
    std::u16string sceneName() const { return service->getCurrentScene()->name; }
    // Returns full paths in no particular order, so callers check the count before they use an
    // index. The Backup folder must exist, because the iterator throws when it cannot open it.
    std::vector<std::string> backupFiles(const char* prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data + "/Backup"))
            if (entry.path().filename().string().starts_with(prefix))
                names.push_back(entry.path().string());
        return names;
    }
    // Runs the start-up step with these arguments after the program name.
    void begin(std::vector<std::u16string> arguments, bool acceptRecovery)
    {
        arguments.insert(arguments.begin(), u"tarvok2");
        Edit::EditService::setArguments(arguments);
        // The hook stays installed after begin() returns, until the next begin() or the test
        // itself replaces it.
        service->hooks.askOkCancel = [this, acceptRecovery](const std::u16string&) {
            ++questions;
            return acceptRecovery;
        };
        service->applicationBegin();
    }
    // A total for the whole test: begin() does not reset it.
    int questions = 0;
};

TEST_F(StartupTest, OneProjectOpensByPriorityAndOnlyConsumedCopiesGo)
{
    write("recover.tvp2", projectText("recovered", "/stored/r.tvp2"));
    write("restart.tvp2", projectText("restarted"));
    write("given.tvp2", projectText("given"));

    // Declined: the copy still goes, and the restart option comes next.
    begin({wideFile("given.tvp2"), u"-restart"}, false);
    // The one question is about the recovery copy; opening the restart copy asks nothing.
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(fs::exists(file("recover.tvp2")));
    // The project path stands before -restart in the argument list, yet the restart copy wins:
    // priority does not follow the order of the arguments.
    EXPECT_EQ(sceneName(), u"restarted");
    EXPECT_FALSE(fs::exists(file("restart.tvp2")));

    // Accepted: the recovery wins over everything and keeps the path stored in it.
    write("recover.tvp2", projectText("recovered", "/stored/r.tvp2"));
    write("restart.tvp2", projectText("restarted"));
    begin({u"-restart", wideFile("given.tvp2")}, true);
    EXPECT_EQ(sceneName(), u"recovered");
    EXPECT_EQ(service->getProject().path, u"/stored/r.tvp2");
    // The accepted recovery left no turn for the restart copy, so it was not consumed and must
    // still be on disk.
    EXPECT_TRUE(fs::exists(file("restart.tvp2")));

    // A restart copy that does not load stays for another try.
    write("restart.tvp2", "[scene.0]\r\nvideo.width=1\r\n");
    begin({u"-restart"}, true);
    EXPECT_TRUE(fs::exists(file("restart.tvp2")));

    // A project argument adopts its path, made absolute.
    const auto started = fs::current_path();
    // The working directory belongs to the whole process, so it is changed for this one call only
    // and put back before the checks.
    fs::current_path(data);
    // The broken restart copy still lies in the folder, but without -restart it is not considered.
    // The leading "./" must be gone from the adopted path, or the comparison with the plain
    // absolute path fails.
    begin({u"./given.tvp2"}, true);
    fs::current_path(started);
    EXPECT_EQ(sceneName(), u"given");
    EXPECT_EQ(service->getProject().path, wideFile("given.tvp2"));
    EXPECT_EQ(service->projectHistory().getList().front(), wideFile("given.tvp2"));
}

TEST_F(StartupTest, ACopyHoldingUnsavedWorkOpensAsModified)
{
    service->getProject().path = wideFile("own.tvp2");
    // The project's own file and the restart copy are written from the same state, so the reopened
    // copy holds nothing that is not already saved.
    ASSERT_TRUE(service->save());
    ASSERT_TRUE(service->saveRestartProject());
    begin({u"-restart"}, true);
    EXPECT_FALSE(undo->isModified());

    // This change comes after the save, so own.tvp2 still has the old name and only the restart
    // copy has the new one. Opened as unmodified, that work could be dropped without a warning.
    service->getCurrentScene()->name = u"changed";
    undo->setModified(true);
    ASSERT_TRUE(service->saveRestartProject());
    begin({u"-restart"}, true);
    EXPECT_EQ(sceneName(), u"changed");
    // The copy brings back the path of the project's own file, not that of restart.tvp2.
    EXPECT_EQ(service->getProject().path, wideFile("own.tvp2"));
    EXPECT_TRUE(undo->isModified());
}

TEST_F(StartupTest, ResumeOrTheEmptyProjectWhenNothingElseIsAsked)
{
    int sceneCalls = 0;
    Event::EventService::get()->addListener<Event::kSceneChanged>(this, [&](int) { ++sceneCalls; });
    // Resume is on but there is no resume file yet: the start neither asks nor raises a scene
    // change.
    service->editResume = 1;
    begin({}, true);
    EXPECT_EQ(sceneCalls, 0);
    EXPECT_EQ(questions, 0);

    write("resume.tvp2", projectText("resumed"));
    begin({}, true);
    EXPECT_EQ(sceneName(), u"resumed");
    // Unlike the recovery and restart copies, the resume copy survives being opened.
    EXPECT_TRUE(fs::exists(file("resume.tvp2")));

    // resume.tvp2 is still there, so it is the setting that keeps it from being opened. The
    // counter is cleared because the runs before may have raised the event too.
    service->editResume = 0;
    sceneCalls = 0;
    begin({}, true);
    EXPECT_EQ(sceneCalls, 1);

    // The resume save at shutdown is quiet: the edits stay unsaved.
    service->editResume = 1;
    // Removed first, so that the check for the file below proves that saveResume() wrote it.
    fs::remove(file("resume.tvp2"));
    undo->setModified(true);
    service->saveResume();
    EXPECT_TRUE(fs::exists(file("resume.tvp2")));
    EXPECT_TRUE(undo->isModified());
}

// At shutdown no error box can show a failed resume save any more: it is logged while the
// logger is still there and goes to stderr.
TEST_F(StartupTest, AFailedResumeSaveReachesTheLogAndStderr)
{
    service->editResume = 1;
    fs::create_directories(file("resume.tvp2")); // a folder where the file should go
    FilesTest::LogCatcher log;
    // The capture is global to the process and must be ended by GetCapturedStderr(), so nothing
    // between the two may leave the test.
    testing::internal::CaptureStderr();
    service->saveResume();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("resume project not saved"), std::string::npos) << stderrText;
    bool logged = false;
    // One matching line is enough; other errors in the log do not matter here.
    for (const auto& line : log.of("ERROR"))
        logged |= line.text.find("resume project not saved") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(StartupTest, QuietSavesLeaveTheModifiedFlagAndFailuresReportFalse)
{
    service->getProject().path = wideFile("own.tvp2");
    undo->setModified(true);
    // The second argument makes the save quiet: the file is written, but neither the modified flag
    // nor the project history changes.
    EXPECT_TRUE(service->saveProject(wideFile("elsewhere.tvp2"), true));
    EXPECT_TRUE(service->saveRestartProject());
    EXPECT_TRUE(fs::exists(file("restart.tvp2")));
    EXPECT_TRUE(undo->isModified());
    EXPECT_TRUE(service->projectHistory().getList().empty());

    // Not quiet this time, but the folder does not exist. A failed save must leave the flag set
    // and add no history entry, or the edits would look saved.
    EXPECT_FALSE(service->saveProject(wideFile("no-such-folder/x.tvp2"), false));
    EXPECT_TRUE(undo->isModified());
    EXPECT_TRUE(service->projectHistory().getList().empty());

    EXPECT_TRUE(service->save());
    EXPECT_FALSE(undo->isModified());
    // Exactly one entry: the quiet target, the restart copy and the path that failed have all
    // stayed out.
    EXPECT_EQ(service->projectHistory().getList(), std::vector<std::u16string>{wideFile("own.tvp2")});
}

TEST_F(StartupTest, TheCrashPathKeepsTheProjectAndDropsTheResumeCopyOnlyWhenWritten)
{
    service->getCurrentScene()->name = u"crashed";
    service->editResume = 1;
    undo->setModified(true);

    // Nowhere to write and no snapshot: the resume copy is the newest state left.
    write("resume.tvp2", projectText("older"));
    // A plain file takes the place of the Backup folder, so no backup can be created inside it.
    fs::remove_all(data + "/Backup");
    write("Backup", "not a folder");
    service->applicationRecovery();
    EXPECT_TRUE(System::recoveryInProgress);
    // With the backup not written, no recovery copy appears either, and so the resume copy has to
    // stay.
    EXPECT_FALSE(fs::exists(file("recover.tvp2")));
    EXPECT_TRUE(fs::exists(file("resume.tvp2")));

    // With the obstacle gone the same call succeeds, although recoveryInProgress is already set:
    // the flag does not block the crash path itself.
    fs::remove(file("Backup"));
    service->applicationRecovery();
    const auto backups = backupFiles("ExceptionBackup_");
    ASSERT_EQ(backups.size(), 1u);
    // The dated backup and the copy offered at the next start hold the same bytes. The scene name
    // below shows that they come from the live project and not from the older resume copy.
    EXPECT_EQ(FilesTest::readBytes(backups[0]), FilesTest::readBytes(file("recover.tvp2")));
    EXPECT_NE(FilesTest::readBytes(file("recover.tvp2")).find("name=crashed"), std::string::npos);
    EXPECT_FALSE(fs::exists(file("resume.tvp2")));
    EXPECT_TRUE(undo->isModified());

    // Nothing more is written for the rest of the process.
    service->backupHistory().autoBackupProject();
    // The project is modified and resume is on, the state in which both calls write files in the
    // other tests. During a recovery they must leave the disk alone.
    service->saveResume();
    EXPECT_EQ(backupFiles("AutoBackup_").size(), 0u);
    EXPECT_FALSE(fs::exists(file("resume.tvp2")));
}

TEST_F(StartupTest, RunsThatAreGoneBecomeExceptionBackupsAndTheNewestIsOffered)
{
    // A live editor beside this one: a child of this process has the same program name.
    const pid_t live = ::fork();
    // The child only waits to be killed. It must not return into the test body, and _exit() ends
    // it without running the exit handlers and static destructors inherited from the parent.
    if (live == 0) {
        ::pause();
        ::_exit(0);
    }
    // A failed fork gives -1, and kill(-1, SIGKILL) further down would signal every process this
    // user may signal, so the test has to stop here.
    ASSERT_GT(live, 0);
    // A run is known by a marker and a snapshot that both carry its process id in their names.
    const auto marker = [&](int pid) { return data + "/running-" + std::to_string(pid) + ".marker"; };
    const auto snapshot = [&](int pid) { return data + "/snapshot-" + std::to_string(pid) + ".tvp2"; };
    FilesTest::writeBytes(marker(live), std::to_string(live));
    FilesTest::writeBytes(snapshot(live), projectText("live"));
    FilesTest::writeBytes(marker(kGonePid), "x");
    FilesTest::writeBytes(snapshot(kGonePid), projectText("newer"));
    FilesTest::writeBytes(marker(kGonePid + 1), "x");
    FilesTest::writeBytes(snapshot(kGonePid + 1), projectText("older"));
    // Two files written back to back could get the same time. One hour makes the order certain,
    // and it also gives the older snapshot the higher process id, so age and id point in opposite
    // directions.
    fs::last_write_time(snapshot(kGonePid + 1), fs::last_write_time(snapshot(kGonePid)) - std::chrono::hours(1));
    FilesTest::writeBytes(marker(kGonePid + 2), "x"); // a run without edits

    // The child has to live through this call to count as a running editor; it is killed and
    // reaped straight afterwards.
    begin({}, true);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);

    // Two snapshots were left by runs that are gone, but only the newest is offered, so there is
    // one question.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(sceneName(), u"newer");
    EXPECT_FALSE(fs::exists(file("recover.tvp2")));
    // All three markers go, also the one that never had a snapshot.
    for (int pid : {kGonePid, kGonePid + 1, kGonePid + 2}) {
        EXPECT_FALSE(fs::exists(marker(pid))) << pid;
        EXPECT_FALSE(fs::exists(snapshot(pid))) << pid;
    }
    EXPECT_TRUE(fs::exists(marker(live)));
    EXPECT_TRUE(fs::exists(snapshot(live)));
    EXPECT_TRUE(fs::exists(marker(::getpid())));
    // Three runs are gone but only two left a snapshot, so there are two backups. The live run
    // adds none.
    EXPECT_EQ(backupFiles("ExceptionBackup_").size(), 2u);
    EXPECT_EQ(service->backupHistory().getList().size(), 2u);
}

TEST_F(StartupTest, AutomaticBackupsWaitForAnOpenEditAndTrimAfterWriting)
{
    undo->setModified(true);
    auto& backups = service->backupHistory();
    backups.setMaximum(1);
    {
        // The edit stays open until this block ends and the section is destroyed.
        Edit::UpdateSection section;
        service->beginEdit(section);
        // The call comes from the thread that holds the edit, so it has to give up at once;
        // waiting for the lock here would never end.
        backups.autoBackupProject(); // a dialog inside the edit runs the timer
        EXPECT_TRUE(backupFiles("AutoBackup_").empty());
    }
    backups.autoBackupProject();
    // Backup names go down to the millisecond, so the pause gives the second backup a name of its
    // own.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    backups.autoBackupProject();
    const auto written = backupFiles("AutoBackup_");
    // Two backups were written with a maximum of 1, so one was trimmed. The list must name the
    // same file that is left in the folder.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(backups.getList(), std::vector<std::u16string>{FilesTest::wide(written[0])});
    EXPECT_TRUE(undo->isModified());
}

TEST_F(StartupTest, BackupSettingsApplyClampedMaximaAndTheTimerRule)
{
    fs::create_directories(data + "/Backup");
    // The date is part of the name, which makes the first of these the oldest and the one to be
    // trimmed.
    for (const char* name : {"AutoBackup_2025-01-01_00-00-00-000.tvp2", "AutoBackup_2025-01-02_00-00-00-000.tvp2",
             "AutoBackup_2025-01-03_00-00-00-000.tvp2"})
        FilesTest::writeBytes(data + "/Backup/" + name, projectText("backup"));
    service->backupHistory().load();
    service->projectHistory().add(u"/a.tvp2");
    service->projectHistory().add(u"/b.tvp2");

    // In order: resume, automatic backup, interval, backup file maximum, project history maximum.
    // With 2 backups allowed the three files shrink to two, and with 1 project allowed /a.tvp2
    // drops out and /b.tvp2 stays.
    Edit::EditService::BackupSettings chosen{1, 1, 5, 2, 1};
    service->hooks.backupSettingDialog = [&](const std::u16string& title, Edit::EditService::BackupSettings& values) {
        EXPECT_EQ(title, u"バックアップ履歴の設定");
        // The dialog is handed the values in force, here a maximum of 20, and returning true
        // accepts what it leaves in them.
        EXPECT_EQ(values.autoBackupFileMax, 20);
        values = chosen;
        return true;
    };
    ASSERT_TRUE(service->settingBackup());
    EXPECT_EQ(service->editResume, 1);
    EXPECT_EQ(service->projectHistory().getList(), std::vector<std::u16string>{u"/b.tvp2"});
    EXPECT_EQ(service->backupHistory().getList().size(), 2u);
    EXPECT_FALSE(fs::exists(data + "/Backup/AutoBackup_2025-01-01_00-00-00-000.tvp2"));
    EXPECT_TRUE(service->backupHistory().isTimerRunning());

    struct Case {
        int autoBackup, interval, fileMax;
        bool running;
    };
    // The timer needs automatic backup on, an interval above zero and a file maximum above zero;
    // each of the first three rows has one of these at 0. The last row shows that a very large
    // maximum still lets it run.
    for (const Case c : {Case{1, 0, 5, false}, Case{1, 5, 0, false}, Case{0, 5, 5, false}, Case{1, 1, 500, true}}) {
        service->applyBackupSettings({0, c.autoBackup, c.interval, c.fileMax, 10});
        EXPECT_EQ(service->backupHistory().isTimerRunning(), c.running) << c.interval << " " << c.fileMax;
    }
}

TEST_F(StartupTest, HistoryEntriesOpenAskingFirstAndBackupsLoseTheirPath)
{
    fs::create_directories(data + "/Backup");
    const std::string backup = data + "/Backup/AutoBackup_2025-01-01_00-00-00-000.tvp2";
    FilesTest::writeBytes(backup, projectText("backup"));
    // The stored path differs from where the file lies, to show which of the two is adopted.
    write("recent.tvp2", projectText("recent", "/old/place/recent.tvp2"));

    undo->setModified(true);
    service->hooks.askOkCancel = [&](const std::u16string&) {
        ++questions;
        return false;
    };
    EXPECT_FALSE(service->openRecentProject(wideFile("recent.tvp2")));
    EXPECT_EQ(questions, 1);
    EXPECT_NE(sceneName(), u"recent");

    // Without unsaved edits neither open asks, so the count below is still 1 from the refused
    // attempt.
    undo->setModified(false);
    ASSERT_TRUE(service->openRecentProject(wideFile("recent.tvp2")));
    // The place the file was opened from replaces the path stored in it, the opposite of what a
    // recovery does.
    EXPECT_EQ(service->getProject().path, wideFile("recent.tvp2"));
    ASSERT_TRUE(service->openBackupProject(FilesTest::wide(backup)));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(sceneName(), u"backup");
    // An opened backup has no file of its own, so the project does not point at the backup, and
    // the backup does not enter the project history.
    EXPECT_TRUE(service->getProject().path.empty());
    EXPECT_EQ(service->projectHistory().getList(), std::vector<std::u16string>{wideFile("recent.tvp2")});
}

TEST_F(StartupTest, AClickKeepsTheSelectionOnlyForTheInputThatMayExtendIt)
{
    auto& scene = *service->getCurrentScene();
    const Edit::ObjectRef a = scene.createObjectWithEffect(kImage, 0, 0, 9);
    const Edit::ObjectRef b = scene.createObjectWithEffect(kImage, 1, 0, 9);
    // owner is the mode already in force and newOwner the mode the call is expected to set. With
    // no owner, Ctrl claims 17 and keyboard focus claims 0x10000; with neither, nothing is claimed
    // and the selection goes.
    struct Case {
        bool ctrl, focus;
        int owner;       // -1: none
        int newOwner;    // -1: not set
        bool kept;
    };
    const Case cases[] = {
        {true, false, -1, 17, true},
        {true, false, 17, -1, true},
        {true, false, 0x10000, -1, false},
        {true, true, 0x10000, -1, true},
        {false, false, 17, -1, false},
        {false, true, -1, 0x10000, true},
        {false, false, -1, -1, false},
    };
    // A row that clears the selection would spoil the next one, so both objects are selected again
    // each time. setTo goes back to -1, which then means that the hook was not called.
    for (const auto& c : cases) {
        scene.selection.clear();
        service->addToSelection(a, false);
        service->addToSelection(b, false);
        int setTo = -1;
        service->hooks.isCtrlHeld = [&] { return c.ctrl; };
        service->hooks.hasKeyboardFocus = [&] { return c.focus; };
        service->hooks.inputOwnerMode = [&] { return c.owner; };
        service->hooks.setInputOwner = [&](void*, int mode) { setTo = mode; };
        service->claimInputOwner(this);
        EXPECT_EQ(setTo, c.newOwner) << c.ctrl << c.focus << c.owner;
        EXPECT_EQ(scene.selection.objects.size() == 2, c.kept) << c.ctrl << c.focus << c.owner;
    }
}

} // namespace
