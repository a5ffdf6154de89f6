// What the edit service does at the end of start-up, on a crash and at shutdown: the
// command line, the recovery offer, the restart and resume projects and the backups.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "edit/EditService.h"
#include "edit/RecoverySnapshot.h"
#include "platform/os/TerminationSignals.h"
#include "platform/ui/MessageBox.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/ProcessState.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Edit {

namespace {

enum Option : int { kProjectPath = 1, kRestart = 2, kRecovered = 3 };

constexpr const char16_t* kRestartPath = u"%AppData%/restart.tvp2";
constexpr const char16_t* kResumePath = RecoverySnapshot::kResumePath;

std::mutex argumentsMutex;
std::vector<std::u16string>* givenArguments = nullptr;
std::atomic<bool> recoveryLeftAlone{false};

// The process's own argument vector, as the kernel keeps it.
std::vector<std::u16string> processArguments()
{
    {
        std::lock_guard guard(argumentsMutex);
        if (givenArguments)
            return *givenArguments;
    }
    std::vector<std::u16string> out;
    std::string bytes;
    if (!System::File::readBytes(u"/proc/self/cmdline", bytes))
        return out;
    size_t begin = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            out.push_back(System::Utf8ToWide(std::string_view(bytes).substr(begin, i - begin)));
            begin = i + 1;
        }
    }
    return out;
}

// Whether a copy holds what the project's own file holds.
bool sameContents(const std::u16string& copy, const std::u16string& projectPath)
{
    std::string a, b;
    return !projectPath.empty() && System::File::readBytes(System::FileName::expand(copy), a)
        && System::File::readBytes(System::FileName::expand(projectPath), b) && a == b;
}

// A project named relative to the folder the program was started in keeps working (and
// stays findable in the recent list) wherever the program goes later.
std::u16string absolutePath(const std::u16string& path)
{
    const auto expanded = System::FileName::expand(path);
    if (expanded.empty() || expanded[0] == u'/')
        return expanded;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(System::WideToUtf8(expanded), error);
    return error ? expanded : System::Utf8ToWide(absolute.lexically_normal().string());
}

bool exists(const char16_t* path) { return System::File::exists(System::FileName::expand(path)); }
void removeFile(const char16_t* path) { System::File::remove(System::FileName::expand(path)); }

} // namespace

void EditService::leaveRecoveryAlone() { recoveryLeftAlone = true; }

void EditService::setArguments(std::vector<std::u16string> arguments)
{
    std::lock_guard guard(argumentsMutex);
    static std::vector<std::u16string> stored;
    stored = std::move(arguments);
    givenArguments = &stored;
}

std::vector<std::pair<int, std::u16string>> EditService::parseCommandLine(const std::vector<std::u16string>& arguments)
{
    std::vector<std::pair<int, std::u16string>> options;
    auto set = [&](int option, const std::u16string& text) {
        std::erase_if(options, [option](const auto& o) { return o.first == option; });
        options.emplace_back(option, text);
    };
    for (size_t i = 1; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        if (argument == u"-restart") {
            set(kRestart, u"");
            System::Log::info("Edit::EditService::parseCommandLine", "option : restart");
        } else if (!argument.empty() && argument[0] == u'-') {
            continue;
        } else if (System::FileName::getExtension(System::FileName::expand(argument)) == u"tvp2") {
            set(kProjectPath, argument);
            System::Log::info("Edit::EditService::parseCommandLine", "project : %s", System::WideToUtf8(argument).c_str());
        }
    }
    return options;
}

void EditService::applicationBegin()
{
    const auto options = parseCommandLine(processArguments());
    auto option = [&](int id) -> const std::u16string* {
        for (const auto& [key, text] : options)
            if (key == id)
                return &text;
        return nullptr;
    };
    // What an earlier run left behind when it ended uncleanly becomes the recovery copy
    // and an exception backup, so the scan has to see the folder again.
    const bool withRecovery = !recoveryLeftAlone;
    if (withRecovery && recovery->begin())
        backupFiles->load();
    // A copy that holds more than the project's own file is unsaved work: closing the
    // project must ask before it is gone.
    auto openCopy = [this](const char16_t* copy) {
        if (!loadProject(copy, false, false))
            return false;
        if (undoService && !sameContents(copy, project.path))
            undoService->setModified(true);
        return true;
    };
    bool recovered = false;
    if (withRecovery && exists(RecoverySnapshot::kRecoveryPath)) {
        if (askOkCancel(u"前回アプリケーションが正常に終了しませんでした\n\nプロジェクトを復元しますか？")) {
            recovered = true;
            openCopy(RecoverySnapshot::kRecoveryPath);
        }
        // A question that the end of the program cut short is asked again at the next start.
        if (recovered || !Platform::terminationRequested())
            removeFile(RecoverySnapshot::kRecoveryPath);
    }
    if (recovered) {
        // The recovered project is the one to show.
    } else if (option(kRestart)) {
        // A restart copy that fails to load stays for another try.
        if (exists(kRestartPath) && openCopy(kRestartPath))
            removeFile(kRestartPath);
    } else if (const auto* path = option(kProjectPath)) {
        loadProject(absolutePath(*path), false, true);
    } else if (editResume) {
        if (exists(kResumePath))
            openCopy(kResumePath);
    } else if (eventService) {
        eventService->list<Event::kSceneChanged>().fire(currentScene->id);
    }
    // The configured maxima and the backup timer, as the backup settings apply them.
    applyBackupSettings({editResume, autoBackup, autoBackupInterval, autoBackupFileMax, historyFileMax});
}

void EditService::applicationRecovery()
{
    if (recoveryLeftAlone)
        return;
    System::recoveryInProgress = true;
    const auto backup = System::FileName::makeTimeStampedName(u"%Backup%/", u"ExceptionBackup", u"tvp2");
    System::Log::info("Edit::EditService::applicationRecovery", "exception backup : %s", System::WideToUtf8(backup).c_str());
    const auto recoveryPath = System::FileName::expand(RecoverySnapshot::kRecoveryPath);
    bool written = false;
    try {
        System::File::createDirectory(System::FileName::expand(u"%Backup%"));
        // This thread may itself hold the lock (a transaction that never ended); then the
        // project is still its own to read.
        const bool lockHere = !editing;
        if (lockHere)
            lock.lock_shared();
        struct Unlock {
            EditLock& lock;
            bool held;
            ~Unlock()
            {
                if (held)
                    lock.unlock_shared();
            }
        } unlock{lock, lockHere};
        writeProjectFile(backup);
        System::File::copy(backup, recoveryPath);
        written = true;
    } catch (const std::exception& e) {
        System::Log::error("Edit::EditService::applicationRecovery", "exception backup failed.\n%s", e.what());
    }
    // The last snapshot is the next best thing.
    if (!written)
        written = recovery->copySnapshotTo(recoveryPath);
    // Without a recovery copy the resume project is the newest state there is.
    recoveryWritten = written;
    if (written)
        removeFile(kResumePath);
}

void EditService::clearBackupTimer() { backupFiles->stopTimer(); }

void EditService::saveResume()
{
    backupFiles->stopTimer();
    if (!editResume || System::recoveryInProgress || recoveryLeftAlone)
        return;
    try {
        writeProjectFile(kResumePath);
    } catch (const std::exception& e) {
        // The message loop has ended, so no error box will show this: it goes to the log
        // while the logger is still there, and to stderr.
        System::Log::error("Edit::EditService::saveResume", "resume project not saved.\n%s", e.what());
        std::fprintf(stderr, "Edit::EditService::saveResume: resume project not saved.\n%s\n", e.what());
    }
}

bool EditService::saveRestartProject() { return saveProject(kRestartPath, true); }

bool EditService::openRecentProject(const std::u16string& path) { return loadProject(path, true, true); }

bool EditService::openBackupProject(const std::u16string& path)
{
    if (!loadProject(path, true, false))
        return false;
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(currentScene->id);
    project.path.clear();
    return true;
}

bool EditService::settingBackup()
{
    BackupSettings values{editResume, autoBackup, autoBackupInterval, autoBackupFileMax, historyFileMax};
    if (!hooks.backupSettingDialog || !hooks.backupSettingDialog(u"バックアップ履歴の設定", values))
        return false;
    applyBackupSettings(values);
    return true;
}

void EditService::applyBackupSettings(const BackupSettings& values)
{
    editResume = values.editResume;
    autoBackup = values.autoBackup;
    autoBackupInterval = values.autoBackupInterval;
    autoBackupFileMax = values.autoBackupFileMax;
    historyFileMax = values.historyFileMax;
    projectFiles->setMaximum(historyFileMax);
    projectFiles->trim();
    backupFiles->setMaximum(autoBackupFileMax);
    backupFiles->trim();
    backupFiles->updateTimer(autoBackup != 0, autoBackupInterval, autoBackupFileMax);
}

} // namespace Edit
