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

ReadAccess::ReadAccess(const ProjectSource& source) : lock(source.lock)
{
    if (!lock)
        return;
    lock->lock_shared();
    if (source.currentScene)
        current = source.currentScene();
}

ReadAccess::~ReadAccess()
{
    current.reset();
    if (lock)
        lock->unlock_shared();
}

} // namespace Render
