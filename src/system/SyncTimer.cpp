/*
 * Owns one timer descriptor from constructor to destructor; arming and cancelling throw on
 * failure, while acknowledge hands its result to the caller.
 */
#include "system/SyncTimer.h"

#include "platform/os/TimerFd.h"
#include "system/Exception.h"

namespace Sync {

Timer::Timer()
{
    fd = Platform::TimerFd::create();
    // Throwing here means the destructor never runs, so a failed descriptor is not closed.
    if (fd < 0)
        throw System::Exception::makeLastError("CreateWaitableTimer", "Sync::Timer::Timer");
}

Timer::~Timer()
{
    Platform::TimerFd::close(fd);
}

void Timer::setInterval(uint32_t periodMs)
{
    if (!Platform::TimerFd::setInterval(fd, periodMs))
        throw System::Exception::makeLastError("SetWaitableTimer", "Sync::Timer::setInterval");
}

void Timer::clear()
{
    if (!Platform::TimerFd::cancel(fd))
        throw System::Exception::makeLastError("CancelWaitableTimer", "Sync::Timer::clear");
}

bool Timer::acknowledge()
{
    return Platform::TimerFd::acknowledge(fd);
}

} // namespace Sync
