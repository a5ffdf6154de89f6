#pragma once
// Wait handles of the main loop: a readable file descriptor (an eventfd or a timerfd)
// whose callback runs on the main thread each time it is signalled. The loop consumes
// the signal (reads the counter) before calling back, so an auto-reset timer gives one
// callback per wake-up however many periods passed.
#include <functional>

namespace Platform {

class WaitHandles {
public:
    WaitHandles();
    ~WaitHandles();
    WaitHandles(const WaitHandles&) = delete;
    WaitHandles& operator=(const WaitHandles&) = delete;

    // A handle that is registered already keeps its first callback.
    void add(int fd, std::function<void()> callback);
    // Unknown handles are ignored. Safe from inside the handle's own callback.
    void remove(int fd);
    bool contains(int fd) const;
    size_t size() const;

private:
    struct Impl;
    Impl* impl;
};

// A manual wake-up handle (eventfd) for tests and for workers that signal the main loop.
class EventHandle {
public:
    EventHandle();
    ~EventHandle();
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    int fd() const { return handle; }
    void signal();
private:
    int handle = -1;
};

} // namespace Platform
