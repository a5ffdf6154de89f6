#include "edit/RecoverySnapshot.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "edit/EditService.h"
#include "edit/FileHistory.h"
#include "platform/os/CrashHandler.h"
#include "system/EventService.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Edit {

namespace {

constexpr std::u16string_view kMarkerPrefix = u"running-";
constexpr std::u16string_view kMarkerSuffix = u".marker";

std::u16string dataPath(std::u16string_view prefix, int pid, std::u16string_view suffix)
{
    std::u16string path = System::FileName::expand(u"%AppData%/");
    path += prefix;
    path += System::Utf8ToWide(std::to_string(pid));
    path += suffix;
    return path;
}

// The process id in a marker's file name, or 0 for any other file.
int markerProcess(const std::u16string& path)
{
    const auto name = System::FileName::getFileName(path);
    if (name.size() <= kMarkerPrefix.size() + kMarkerSuffix.size() || !name.starts_with(kMarkerPrefix)
        || !name.ends_with(kMarkerSuffix))
        return 0;
    const auto digits = name.substr(kMarkerPrefix.size(), name.size() - kMarkerPrefix.size() - kMarkerSuffix.size());
    int32_t pid = 0;
    if (!std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })
        || !System::NumberText::parseInt(System::WideToUtf8(digits), pid))
        return 0;
    return pid;
}

// What a run that is gone left behind: its marker and, when it had edits, its snapshot.
struct LeftRun {
    std::u16string marker;
    std::u16string snapshot;
    int64_t time = 0;
};

// Several left runs are backed up within one millisecond; each gets a name of its own.
std::u16string freshBackupName()
{
    auto name = System::FileName::makeTimeStampedName(u"%Backup%/", u"ExceptionBackup", u"tvp2");
    while (System::File::exists(name)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        name = System::FileName::makeTimeStampedName(u"%Backup%/", u"ExceptionBackup", u"tvp2");
    }
    return name;
}

} // namespace

std::u16string RecoverySnapshot::markerPath(int pid) { return dataPath(kMarkerPrefix, pid, kMarkerSuffix); }
std::u16string RecoverySnapshot::snapshotPath(int pid) { return dataPath(u"snapshot-", pid, u".tvp2"); }

bool RecoverySnapshot::begin()
{
    const int self = Platform::currentProcessId();
    const auto recovery = System::FileName::expand(kRecoveryPath);
    // A marker whose process is gone means that run never reached its clean end. Our own
    // id on a marker can only be a dead run's that had the same id.
    const auto snapshots = listFiles(u"%AppData%/*.tvp2");
    std::vector<LeftRun> left;
    for (const auto& entry : listFiles(u"%AppData%/*.marker")) {
        const int pid = markerProcess(entry.path);
        if (pid <= 0 || (pid != self && Platform::isProcessRunning(pid)))
            continue;
        LeftRun run{entry.path, {}, 0};
        for (const auto& snapshot : snapshots)
            if (snapshot.path == snapshotPath(pid))
                run = {entry.path, snapshot.path, snapshot.lastWriteTime};
        left.push_back(run);
    }
    // Each left snapshot is kept as an exception backup; the newest is also offered.
    std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    const bool offered = System::File::exists(recovery);
    const auto resume = System::FileName::expand(kResumePath);
    bool backedUp = false;
    for (size_t i = 0; i < left.size(); ++i) {
        const auto& run = left[i];
        try {
            if (!run.snapshot.empty()) {
                System::File::createDirectory(System::FileName::expand(u"%Backup%"));
                const auto backup = freshBackupName();
                System::File::copy(run.snapshot, backup);
                backedUp = true;
                System::Log::info(
                    "Edit::RecoverySnapshot::begin", "exception backup : %s", System::WideToUtf8(backup).c_str());
                if (i + 1 == left.size()) {
                    if (!offered)
                        System::File::copy(run.snapshot, recovery);
                    // The newest work a crash cut short: a resume project written before it
                    // (at an earlier clean end) must not open in its place when the
                    // recovery is declined. One written later, by an editor beside it, stays.
                    for (const auto& file : snapshots)
                        if (file.path == resume && file.lastWriteTime <= run.time)
                            System::File::remove(resume);
                }
                System::File::remove(run.snapshot);
            }
            System::File::remove(run.marker);
        } catch (const std::exception&) {
            // Snapshot and marker stay for the next start; nothing is lost.
        }
    }

    const auto marker = markerPath(self);
    try {
        System::File::writeAtomically(marker, std::to_string(self));
    } catch (const std::exception& e) {
        // Without a marker nothing here could be found again.
        System::Log::warn("Edit::RecoverySnapshot::begin", "no crash recovery in this run.\n%s", e.what());
        return backedUp;
    }
    const auto snapshot = snapshotPath(self);
    System::File::remove(snapshot);
    savedChanges = service.changeCount();
    active = true;
    Platform::installCrashHandler(System::WideToUtf8(snapshot), System::WideToUtf8(recovery), System::WideToUtf8(resume));
    return backedUp;
}

void RecoverySnapshot::noteEdit()
{
    if (!active || service.changeCount() == savedChanges || timer.isSet())
        return;
    timer.set(kDebounceMs, [this] {
        timer.clear();
        flush();
    });
}

void RecoverySnapshot::flush()
{
    const uint64_t changes = service.changeCount();
    if (!active || changes == savedChanges)
        return;
    if (service.isEditing()) {
        // A dialog of an open transaction runs the timers: try again when it has ended.
        noteEdit();
        return;
    }
    try {
        // This is the copy a crash leaves: the plugins put their data into the project
        // first, as before every other write of it. Their handlers may edit, so no lock yet.
        if (auto* events = Event::EventService::get())
            events->list<Event::kProjectSaved>().fireUntilThrow();
        // The lock keeps render workers' reads consistent; edits run on this thread.
        service.editLock().lock_shared();
        struct Unlock {
            EditLock& lock;
            ~Unlock() { lock.unlock_shared(); }
        } unlock{service.editLock()};
        service.getProject().save(snapshotPath(Platform::currentProcessId()));
        savedChanges = changes;
    } catch (const std::exception& e) {
        System::Log::warn("Edit::RecoverySnapshot::flush", "recovery snapshot not written.\n%s", e.what());
    }
}

bool RecoverySnapshot::copySnapshotTo(const std::u16string& path) const
{
    const auto snapshot = snapshotPath(Platform::currentProcessId());
    if (!active || !System::File::exists(snapshot))
        return false;
    try {
        System::File::copy(snapshot, path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RecoverySnapshot::leaveForNextStart()
{
    timer.clear();
    if (active)
        Platform::removeCrashHandler();
    active = false;
}

void RecoverySnapshot::finishCleanly()
{
    timer.clear();
    if (!active)
        return;
    Platform::removeCrashHandler();
    const int self = Platform::currentProcessId();
    System::File::remove(snapshotPath(self));
    System::File::remove(markerPath(self));
    active = false;
}

} // namespace Edit
