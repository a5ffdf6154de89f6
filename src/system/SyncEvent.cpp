/*
 * An event made of a flag, a mutex and a condition variable; once set it stays set, releasing
 * current and later waiters until reset.
 */
#include "system/SyncEvent.h"

#include <system_error>

#include "system/Exception.h"

namespace Sync {

void Event::set()
{
    std::lock_guard lock(mutex);
    signalled = true;
    condition.notify_all();
}

void Event::reset()
{
    std::lock_guard lock(mutex);
    signalled = false;
}

void Event::wait()
{
    try {
        std::unique_lock lock(mutex);
        // The predicate returns at once if the flag is already set, and sends a spurious wake-up
        // back to waiting.
        condition.wait(lock, [this] { return signalled; });
    } catch (const std::system_error& e) {
        throw System::Exception::makeLastError("WaitForSingleObject", "Sync::Event::wait", e.code().value());
    }
}

bool Event::waitFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex);
    // Gives the flag's state at the time limit, so false means still not set.
    return condition.wait_for(lock, limit, [this] { return signalled; });
}

bool Event::isSet() const
{
    std::lock_guard lock(mutex);
    return signalled;
}

} // namespace Sync
