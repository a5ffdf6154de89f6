#include "platform/ui/WindowTimer.h"

#include <QCoreApplication>
#include <QThread>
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
    std::function<void(std::exception_ptr)> exceptionHandler;
    std::exception_ptr pending;
};

State& state()
{
    static State s;
    return s;
}

bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void deliver(uintptr_t id, Procedure procedure)
{
    try {
        procedure(id);
    } catch (...) {
        State& s = state();
        if (s.exceptionHandler) {
            s.exceptionHandler(std::current_exception());
        } else {
            if (!s.pending)
                s.pending = std::current_exception();
            QCoreApplication::exit(1);
        }
    }
}

} // namespace

uintptr_t set(uintptr_t id, uint32_t intervalMs, Procedure procedure)
{
    if (!onMainThread() || !procedure) {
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
    QObject::connect(timer, &QTimer::timeout, [id, procedure] { deliver(id, procedure); });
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

void setExceptionHandler(std::function<void(std::exception_ptr)> handler)
{
    state().exceptionHandler = std::move(handler);
}

std::exception_ptr takePendingException()
{
    return std::exchange(state().pending, nullptr);
}

} // namespace Platform::WindowTimer
