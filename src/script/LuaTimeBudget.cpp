#include "script/LuaTimeBudget.h"

#include <algorithm>
#include <stdexcept>

namespace Plugin {

namespace {

// Runs of project Lua nested in one another on this thread: only the outermost run's time
// goes to the frame (an inner run's time is inside it).
thread_local int depth = 0;
// Where the outermost run of this thread must end: a nested run does not outlast it.
thread_local std::chrono::steady_clock::time_point outerEnd;

} // namespace

LuaTimeBudget& LuaTimeBudget::instance()
{
    static LuaTimeBudget budget;
    return budget;
}

uint64_t LuaTimeBudget::scriptKey(std::u16string_view name, std::string_view text)
{
    // FNV-1a over the name's code units and the text's bytes.
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (char16_t c : name) {
        add(uint8_t(c));
        add(uint8_t(c >> 8));
    }
    add(0);
    for (char c : text)
        add(uint8_t(c));
    return hash;
}

LuaTimeBudget::Grant LuaTimeBudget::open(uint64_t runFrame, uint64_t render, std::u16string_view name,
    std::string_view text, Clock::duration runLimit, Clock::duration* shared)
{
    Grant grant;
    grant.script = scriptKey(name, text);
    grant.frame = runFrame;
    grant.render = render;
    grant.allowed = runLimit;
    if (runFrame) {
        std::lock_guard lock(mutex);
        if (render != stoppedIn) {
            stopped.clear();
            stoppedIn = render;
        }
        if (stopped.contains(grant.script))
            throw std::runtime_error("script stopped for the rest of the render: it used up a frame's script time");
        if (runFrame != frame) {
            frame = runFrame;
            spent = {};
        }
        const Clock::duration left = runLimit - spent;
        if (left <= Clock::duration::zero())
            throw std::runtime_error("script time of this frame used up");
        grant.allowed = std::min(runLimit, left);
    } else if (shared) {
        // Only this thread runs inside its scope: no lock.
        const Clock::duration left = runLimit - *shared;
        if (left <= Clock::duration::zero())
            throw std::runtime_error("script time of this edit used up");
        grant.allowed = std::min(runLimit, left);
        grant.shared = shared;
    }
    grant.start = Clock::now();
    grant.outermost = depth == 0;
    if (grant.outermost) {
        outerEnd = grant.start + grant.allowed;
    } else {
        grant.allowed = std::min(grant.allowed, outerEnd - grant.start);
        if (grant.allowed <= Clock::duration::zero())
            throw std::runtime_error("script time of this frame used up");
    }
    ++depth;
    return grant;
}

bool LuaTimeBudget::close(const Grant& grant, bool expired)
{
    --depth;
    if (grant.shared && grant.outermost)
        *grant.shared += Clock::now() - grant.start;
    if (!grant.frame)
        return false;
    std::lock_guard lock(mutex);
    if (grant.outermost && grant.frame == frame)
        spent += Clock::now() - grant.start;
    // A run that a newer render overtook is not stopped in it.
    return expired && grant.render == stoppedIn && stopped.insert(grant.script).second;
}

} // namespace Plugin
