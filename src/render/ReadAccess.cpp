#include "render/ReadAccess.h"

namespace Render {

ReadAccess::ReadAccess(Edit::EditService& service) : lock(service.editLock())
{
    lock.lock_shared();
    current = service.getCurrentScene();
}

ReadAccess::~ReadAccess()
{
    current.reset();
    lock.unlock_shared();
}

} // namespace Render
