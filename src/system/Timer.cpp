#include "system/Timer.h"

#include <unordered_map>

#include "platform/ui/WindowTimer.h"
#include "system/Exception.h"

namespace System {

namespace {

// Shared by every timer; the main thread alone touches it, so it needs no lock.
std::unordered_map<uintptr_t, std::function<void()>>& callbackTable()
{
    static std::unordered_map<uintptr_t, std::function<void()>> table;
    return table;
}

} // namespace

Timer::~Timer()
{
    try {
        clear();
    } catch (const std::exception&) {
        // Already logged by the exception builder.
    }
}

void Timer::set(uint32_t intervalMs, std::function<void()> callback)
{
    uintptr_t id = Platform::WindowTimer::set(timerId, intervalMs, &Timer::timerProc);
    if (id == 0)
        throw Exception::makeLastError("SetTimer", "System::Timer::set");
    timerId = id;
    callbackTable()[id] = std::move(callback);
}

void Timer::clear()
{
    if (timerId == 0)
        return;
    if (!Platform::WindowTimer::kill(timerId))
        throw Exception::makeLastError("KillTimer", "System::Timer::clear");
    callbackTable().erase(timerId);
    timerId = 0;
}

void Timer::timerProc(uintptr_t id)
{
    auto& table = callbackTable();
    auto it = table.find(id);
    if (it == table.end() || !it->second)
        return;
    // A copy: the callback may clear or re-set its own timer, replacing the table's entry.
    auto callback = it->second;
    callback();
}

} // namespace System
