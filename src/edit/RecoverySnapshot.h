#pragma once
// Crash recovery on Linux: while the editor runs, a marker file names its process and a
// recovery snapshot of the project is kept current (written atomically a short while after
// edits stop). A start that finds the marker of a run that is gone turns that run's
// snapshot into an exception backup and into the recovery copy the start-up offers, and
// removes a resume project older than it, so that declining the recovery opens no older
// state. A fatal signal does both at once, as far as the handler can. Each run has files
// of its own, so editors running side by side never take each other's.
#include <cstdint>
#include <string>

#include "system/Timer.h"

namespace Edit {

class EditService;

class RecoverySnapshot {
public:
    static constexpr const char16_t* kRecoveryPath = u"%AppData%/recover.tvp2";
    static constexpr const char16_t* kResumePath = u"%AppData%/resume.tvp2";
    static constexpr uint32_t kDebounceMs = 2000;
    // "%AppData%/running-<pid>.marker" and "%AppData%/snapshot-<pid>.tvp2", expanded.
    static std::u16string markerPath(int pid);
    static std::u16string snapshotPath(int pid);

    explicit RecoverySnapshot(EditService& service) : service(service) {}

    // At the end of start-up: recovers what runs that are gone left behind, then marks
    // this run and arms the crash handler. True when an exception backup was made.
    bool begin();
    // After every edit transaction: schedules a snapshot when the project changed.
    void noteEdit();
    // Writes the snapshot now when it is behind the project.
    void flush();
    // Copies this run's snapshot to a path; false when there is none or the copy failed.
    bool copySnapshotTo(const std::u16string& path) const;
    // At a clean end: the marker and the snapshot go.
    void finishCleanly();
    // At an end after a failed crash path: both stay, so the next start recovers them.
    void leaveForNextStart();
    bool isActive() const { return active; }

private:
    EditService& service;
    System::Timer timer;
    uint64_t savedChanges = 0;
    bool active = false;
};

} // namespace Edit
