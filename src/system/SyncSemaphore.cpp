/*
 * Counts free slots under one mutex: acquire takes one, release returns some and wakes the
 * waiters, and cancel ends every wait with false. While maximum is 0 nothing is counted, so a slot
 * acquired before setMax cannot be released after it.
 */
#include "system/SyncSemaphore.h"

#include <cerrno>
#include <system_error>

#include "system/Exception.h"

namespace Sync {

void Semaphore::setMax(int32_t n)
{
    if (n == 0)
        return;
    std::lock_guard lock(mutex);
    if (maximum != 0)
        return;
    if (n < 0)
        throw System::Exception::makeLastError("CreateSemaphore", "Sync::Semaphore::setMax", EINVAL);
    maximum = n;
    available = n;
}

int32_t Semaphore::max() const
{
    std::lock_guard lock(mutex);
    return maximum;
}

bool Semaphore::acquire()
{
    try {
        std::unique_lock lock(mutex);
        if (maximum == 0)
            return !cancelled;
        condition.wait(lock, [this] { return cancelled || available > 0; });
        // Cancelling wins even when a slot is free.
        if (cancelled)
            return false;
        --available;
        return true;
    } catch (const std::system_error& e) {
        throw System::Exception::makeLastError("WaitForSingleObject", "Sync::Semaphore::acquire", e.code().value());
    }
}

bool Semaphore::release(int32_t count)
{
    std::lock_guard lock(mutex);
    if (maximum == 0 || count <= 0)
        return true;
    // Compared by subtraction so a huge count cannot overflow: with maximum 4 and available 3, a
    // count of 2 is refused.
    if (count > maximum - available)
        return false;
    available += count;
    condition.notify_all();
    return true;
}

void Semaphore::cancel()
{
    std::lock_guard lock(mutex);
    cancelled = true;
    condition.notify_all();
}

} // namespace Sync
