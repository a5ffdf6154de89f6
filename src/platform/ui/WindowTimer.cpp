#include "platform/ui/WindowTimer.h"

#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <unordered_map>

namespace Platform::WindowTimer {

namespace {

// Windows never fires a thread timer faster than this; a zero interval would otherwise
// spin the event loop.
constexpr uint32_t kMinimumIntervalMs = 10;

struct State {
    std::unordered_map<uintptr_t, QTimer*> timers;
    uintptr_t lastId = 0;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

uintptr_t set(uintptr_t id, uint32_t intervalMs, Procedure procedure)
{
    if (!isMainThread() || !procedure) {
        errno = EINVAL;
        return 0;
    }
    State& s = state();
    QTimer* timer = nullptr;
    if (auto it = s.timers.find(id); id != 0 && it != s.timers.end()) {
        timer = it->second;
        timer->disconnect();
    } else {
        id = ++s.lastId;
        timer = new QTimer;
        s.timers.emplace(id, timer);
    }
    QObject::connect(timer, &QTimer::timeout, [id, procedure] { guardedCall([&] { procedure(id); }); });
    timer->start(static_cast<int>(std::clamp<uint32_t>(intervalMs, kMinimumIntervalMs, INT_MAX)));
    return id;
}

bool kill(uintptr_t id)
{
    State& s = state();
    auto it = s.timers.find(id);
    if (it == s.timers.end()) {
        errno = EINVAL;
        return false;
    }
    QTimer* timer = it->second;
    s.timers.erase(it);
    timer->stop();
    timer->disconnect();
    // The timer may be the one whose timeout is being delivered right now.
    timer->deleteLater();
    return true;
}

} // namespace Platform::WindowTimer
