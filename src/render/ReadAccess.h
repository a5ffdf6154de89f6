#pragma once
// The render workers' hold on the project for one frame or audio block: the edit lock taken
// shared, then the current scene. Unlike the edit service's read transaction it registers
// nothing with the event service, whose lists belong to the main thread.
#include "edit/EditService.h"

namespace Render {

class ReadAccess {
public:
    // Waits for the shared lock, then takes the scene that is current under it.
    explicit ReadAccess(Edit::EditService& service);
    // Releases the scene, then the lock.
    ~ReadAccess();
    ReadAccess(const ReadAccess&) = delete;
    ReadAccess& operator=(const ReadAccess&) = delete;

    const Edit::SceneRef& scene() const { return current; }

private:
    Edit::EditLock& lock;
    Edit::SceneRef current;
};

} // namespace Render
