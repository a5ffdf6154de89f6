#pragma once
// Project Lua run outside a video frame (texts laid out while the project is edited, to fit
// their objects' length) shares one time budget for as long as a scope lives on its thread:
// the outermost scope holds the budget and inner ones join it. A text of many endless blocks,
// or an edit that lays out many such texts, then costs about one limit instead of one per
// block. Inside a video frame the frame's own budget applies and scopes change nothing.
#include <chrono>

namespace Effect {

class ScriptTimeScope {
public:
    ScriptTimeScope();
    ~ScriptTimeScope();
    ScriptTimeScope(const ScriptTimeScope&) = delete;
    ScriptTimeScope& operator=(const ScriptTimeScope&) = delete;

    // The outermost scope open on this thread, or none.
    static ScriptTimeScope* current();

    // What the runs inside the scope have taken so far.
    std::chrono::steady_clock::duration spent{};

private:
    bool outermost = false;
};

} // namespace Effect
