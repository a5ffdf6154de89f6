/*
 * Takes the edit lock shared for a render and records who holds it, so that a render started
 * inside another can rest on the hold already there. A thread-local pointer records the hold taken
 * on the thread itself, and a mutex-guarded list records the holds lent to worker threads. The
 * constructor asks both before it locks.
 */
#include "render/ReadAccess.h"

#include <mutex>
#include <utility>
#include <vector>

#include "edit/EditService.h"
#include "system/WorkerThread.h"

namespace Render {

ProjectSource ProjectSource::of(Edit::EditService& service)
{
    // The function keeps a reference to the service, so the service must outlive the source.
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

// The accesses lent to worker threads: few at a time (one per render worker's frame).
std::mutex loanMutex;
std::vector<std::pair<const Edit::EditLock*, const Worker::WorkerThread*>> loans;

bool lentHere(const Edit::EditLock* lock)
{
    std::lock_guard guard(loanMutex);
    for (const auto& [lent, borrower] : loans)
        if (lent == lock && borrower->isCurrentThread())
            return true;
    return false;
}

} // namespace

// An access that rests on an enclosing hold lends that hold on; one with neither lock nor hold
// lends nothing.
ReadAccess::Loan::Loan(const ReadAccess& access, const Worker::WorkerThread& borrower)
    : lock(access.lock ? access.lock : access.enclosingHold), borrower(&borrower)
{
    if (!lock)
        return;
    std::lock_guard guard(loanMutex);
    loans.emplace_back(lock, this->borrower);
}

ReadAccess::Loan::~Loan()
{
    if (!lock)
        return;
    std::lock_guard guard(loanMutex);
    for (auto it = loans.begin(); it != loans.end(); ++it)
        if (it->first == lock && it->second == borrower) {
            // Only one entry goes: the same pair may be lent twice, and the other loan still needs
            // its own.
            loans.erase(it);
            break;
        }
}

ReadAccess::ReadAccess(const ProjectSource& source) : lock(source.lock)
{
    if (!lock)
        return;
    if (heldHere == lock || lentHere(lock)) {
        enclosingHold = lock;
        // With no lock of its own, the access leaves both the lock and heldHere alone when it
        // ends.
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
        // Puts back what the constructor found, so the accesses of one thread must end in the
        // reverse order of their start.
        heldHere = enclosing;
        lock->unlock_shared();
    }
}

} // namespace Render
