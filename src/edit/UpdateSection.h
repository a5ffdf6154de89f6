#pragma once
// The edit transaction: begun by EditService::beginEdit, it holds the edit lock
// exclusively while commands change the project and raise refresh flags; its destructor
// rebuilds what changed, commits the undo step, releases the lock and only then refreshes
// the panes and calls the event lists the flags name. The end never throws.
#include "system/EventService.h"
#include "undo/UpdateFlags.h"

namespace Edit {

class EditLock;
class EditService;

struct UpdateSection : Undo::UpdateFlags, Event::EventInstance {
    UpdateSection() = default;
    ~UpdateSection();
    UpdateSection(const UpdateSection&) = delete;
    UpdateSection& operator=(const UpdateSection&) = delete;

    // Opens the undo step of this transaction once; call before recording undo items.
    void openUndoStep();

    EditService* service = nullptr;
    EditLock* heldLock = nullptr;
};

} // namespace Edit
