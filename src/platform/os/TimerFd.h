#pragma once
// A periodic timer that a poll loop can watch: a non-blocking timerfd on the monotonic
// clock. Functions return false (or -1) and leave errno set when the system refuses.
#include <cstdint>

namespace Platform::TimerFd {

int create();
// First expiry after periodMs, then every periodMs. A period of 0 fires once, at once.
bool setInterval(int fd, uint32_t periodMs);
// Disarms the timer and drops an expiry not yet acknowledged.
bool cancel(int fd);
// Consumes the pending expirations. True when the timer had fired since the last call;
// false when it had not (or on failure, with errno set to something other than EAGAIN).
bool acknowledge(int fd);
void close(int fd);

} // namespace Platform::TimerFd
