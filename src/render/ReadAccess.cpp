#include "render/ReadAccess.h"

#include "edit/EditService.h"

namespace Render {

ProjectSource ProjectSource::of(Edit::EditService& service)
{
    return {&service.editLock(), [&service] { return service.getCurrentScene(); }};
}

ProjectSource ProjectSource::current()
{
    Edit::EditService* service = Edit::EditService::get();
    return service ? of(*service) : ProjectSource();
}

namespace {

// The lock this thread holds shared through a ReadAccess, if any.
thread_local const Edit::EditLock* heldHere = nullptr;

} // namespace

ReadAccess::ReadAccess(const ProjectSource& source) : lock(source.lock)
{
    if (!lock)
        return;
    if (heldHere == lock) {
        lock = nullptr;
    } else {
        lock->lock_shared();
        enclosing = heldHere;
        heldHere = lock;
    }
    if (source.currentScene)
        current = source.currentScene();
}

ReadAccess::~ReadAccess()
{
    current.reset();
    if (lock) {
        heldHere = enclosing;
        lock->unlock_shared();
    }
}

} // namespace Render
