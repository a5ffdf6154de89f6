#pragma once
// Crash recovery on Linux: while the editor runs, a marker file says so and a recovery
// snapshot of the project is kept current (written atomically a short while after edits
// stop). A start that finds the marker of a run that did not end cleanly turns the
// snapshot into the recovery copy the start-up offers. A fatal signal links the snapshot
// into place at once, as far as the handler can.
#include <cstdint>
#include <string>

#include "system/Timer.h"

namespace Edit {

class EditService;

class RecoverySnapshot {
public:
    static constexpr const char16_t* kMarkerPath = u"%AppData%/running.marker";
    static constexpr const char16_t* kSnapshotPath = u"%AppData%/snapshot.tvp2";
    static constexpr const char16_t* kRecoveryPath = u"%AppData%/recover.tvp2";
    static constexpr uint32_t kDebounceMs = 2000;

    explicit RecoverySnapshot(EditService& service) : service(service) {}

    // At the end of start-up: promotes the snapshot of an unclean previous run to the
    // recovery copy, then marks this run and arms the crash handler.
    void begin();
    // After every edit transaction: schedules a snapshot when the project changed.
    void noteEdit();
    // Writes the snapshot now when it is behind the project.
    void flush();
    // At a clean end: the marker and the snapshot go.
    void finishCleanly();
    bool isActive() const { return active; }

private:
    EditService& service;
    System::Timer timer;
    uint64_t savedChanges = 0;
    bool active = false;
};

} // namespace Edit
