#pragma once
// While an export runs the program's windows take no input: a close, a key, a mouse button
// or a command aimed at them is swallowed, and the three that mean "stop" (the close
// command, Escape and a right-click) are handed to the owner's hook after the event has
// been dispatched. Dialogs and menus opened meanwhile (the hook's own prompt) work as
// usual. Main thread only.
#include <functional>
#include <memory>

namespace Platform {

class InputLock {
public:
    enum class Request { Close, Escape, ContextMenu };

    explicit InputLock(std::function<void(Request)> hook);
    ~InputLock();
    InputLock(const InputLock&) = delete;
    InputLock& operator=(const InputLock&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Platform
