#include "edit/RecoverySnapshot.h"

#include "edit/EditService.h"
#include "platform/os/CrashHandler.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Edit {

namespace {
uint64_t projectChanges(EditService& service) { return service.changeCount(); }
} // namespace

void RecoverySnapshot::begin()
{
    const auto marker = System::FileName::expand(kMarkerPath);
    const auto snapshot = System::FileName::expand(kSnapshotPath);
    const auto recovery = System::FileName::expand(kRecoveryPath);
    std::string previousRun;
    if (System::File::readBytes(marker, previousRun)) {
        int32_t pid = 0;
        const bool otherRunning = System::NumberText::parseInt(previousRun, pid) && pid != Platform::currentProcessId()
            && Platform::isProcessRunning(pid);
        // A marker left behind means that run never reached its clean end.
        if (!otherRunning && System::File::exists(snapshot) && !System::File::exists(recovery)) {
            try {
                System::File::copy(snapshot, recovery);
                System::Log::info("Edit::RecoverySnapshot::begin", "recovery copy from the last run : %s",
                    System::WideToUtf8(recovery).c_str());
            } catch (const std::exception&) {
            }
        }
    }
    try {
        System::File::writeAtomically(marker, std::to_string(Platform::currentProcessId()));
    } catch (const std::exception&) {
        return; // without a marker nothing here could be found again
    }
    System::File::remove(snapshot);
    savedChanges = projectChanges(service);
    active = true;
    Platform::installCrashHandler(System::WideToUtf8(snapshot), System::WideToUtf8(recovery));
}

void RecoverySnapshot::noteEdit()
{
    if (!active || projectChanges(service) == savedChanges || timer.isSet())
        return;
    timer.set(kDebounceMs, [this] {
        timer.clear();
        flush();
    });
}

void RecoverySnapshot::flush()
{
    const uint64_t changes = projectChanges(service);
    if (!active || changes == savedChanges)
        return;
    if (service.isEditing()) {
        // A dialog of an open transaction runs the timers: try again when it has ended.
        noteEdit();
        return;
    }
    try {
        // The lock keeps render workers' reads consistent; edits run on this thread.
        service.editLock().lock_shared();
        struct Unlock {
            EditLock& lock;
            ~Unlock() { lock.unlock_shared(); }
        } unlock{service.editLock()};
        service.getProject().save(System::FileName::expand(kSnapshotPath));
        savedChanges = changes;
    } catch (const std::exception& e) {
        System::Log::warn("Edit::RecoverySnapshot::flush", "recovery snapshot not written.\n%s", e.what());
    }
}

void RecoverySnapshot::finishCleanly()
{
    timer.clear();
    if (!active)
        return;
    Platform::removeCrashHandler();
    System::File::remove(System::FileName::expand(kSnapshotPath));
    System::File::remove(System::FileName::expand(kMarkerPath));
    active = false;
}

} // namespace Edit
