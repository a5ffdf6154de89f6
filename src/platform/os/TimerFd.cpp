/*
 * Wraps a kernel timer whose expiry makes a descriptor readable; the descriptor from create serves
 * the other calls until close.
 */
#include "platform/os/TimerFd.h"

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Platform::TimerFd {

int create()
{
    return timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

bool setInterval(int fd, uint32_t periodMs)
{
    itimerspec spec{};
    spec.it_interval.tv_sec = periodMs / 1000;
    // The remainder goes into nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
    spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
    // A zero first expiry would disarm the timer instead of firing it.
    if (periodMs == 0)
        spec.it_value.tv_nsec = 1;
    return timerfd_settime(fd, 0, &spec, nullptr) == 0;
}

bool cancel(int fd)
{
    itimerspec spec{};
    return timerfd_settime(fd, 0, &spec, nullptr) == 0;
}

bool acknowledge(int fd)
{
    uint64_t expirations = 0;
    ssize_t n;
    do {
        // A read yields the 8-byte expiry count and resets it; with none pending it fails at once
        // with EAGAIN.
        n = ::read(fd, &expirations, sizeof(expirations));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof(expirations));
}

void close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace Platform::TimerFd
