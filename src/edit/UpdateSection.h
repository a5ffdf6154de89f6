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

    // Lists that the end calls after the lock is released, like the flags above: a listener
    // may read or edit the project, which it could not while this transaction holds it.
    bool frameRangeChanged = false; // event list 2 with the scene's selected frame range
    bool projectLoaded = false;     // event list 17, until the first handler throws

    EditService* service = nullptr;
    EditLock* heldLock = nullptr;
};

} // namespace Edit
