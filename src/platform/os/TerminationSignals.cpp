#include "platform/os/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

#include "platform/os/GuardWatch.h"
#include "platform/ui/Application.h"

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// What the last words may take before the process ends all the same.
constexpr auto kStuckKeepTime = std::chrono::milliseconds(2000);
constexpr auto kWatchStep = std::chrono::milliseconds(50);

int pipeFds[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> notifier;
TerminationHandlers handlers;
struct sigaction previous[kSignalCount];

// Written by the signal handler: the signal that came (the last one) and the watcher's wake.
volatile sig_atomic_t receivedSignal = 0;
sem_t watcherWake;
std::atomic<bool> watcherStop{false};
// When the shutdown began (steady clock, nanoseconds); 0 before.
std::atomic<int64_t> shutdownSince{0};
// Steps of the shutdown done so far: only its changes are read.
std::atomic<uint64_t> shutdownSteps{0};
// Set while a note of a slow shutdown is being written, so that a logger that blocks
// never gathers more than one waiting thread.
std::atomic<bool> slowNoteBusy{false};

int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Left to the end of the process when the handlers are never removed (a thread object that
// is still joinable at exit would end the process with an abort).
std::thread* watcher = nullptr;

void onSignal(int signal)
{
    const int saved = errno;
    receivedSignal = signal;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &c, 1);
    sem_post(&watcherWake);
    errno = saved;
}

// The end when the main thread never came back: the signal's own default action.
[[noreturn]] void endProcess(int signal)
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Runs onStuck on a thread of its own (it may wait for a lock the stuck thread holds), waits
// for it a bounded time, and ends.
[[noreturn]] void endStuck(int signal, bool shuttingDown)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (handlers.onStuck) {
        std::thread([keep = handlers.onStuck, done, shuttingDown] {
            keep(shuttingDown);
            done->store(true);
        }).detach();
        const auto until = std::chrono::steady_clock::now() + kStuckKeepTime;
        while (!done->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(kWatchStep);
    }
    endProcess(signal);
}

// Tells, on a thread of its own, that the shutdown is slow but moving: the line may wait for
// a lock that a stuck thread holds, and the watcher must stay free to end the process.
void noteSlowShutdown(int64_t watchedNs)
{
    if (!handlers.onSlowShutdown || slowNoteBusy.exchange(true))
        return;
    std::thread([note = handlers.onSlowShutdown, watchedNs] {
        note(watchedNs / 1000000);
        slowNoteBusy.store(false);
    }).detach();
}

// After a signal: a guarded call of the main thread that keeps the request waiting longer
// than kStuckCallMs is ended; one that is still there kStuckCallMs after that ends the
// process. A main thread busy in its own code (a long start-up) is left alone; its
// shutdown is checked every kShutdownMs and ends the process once a check finds it has not
// moved since the last.
void watch()
{
    // Only the signal handler wakes this thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        if (sem_wait(&watcherWake) != 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watcherStop.load())
            return;
        const int64_t signalled = steadyNow();
        int64_t interruptedEntry = 0;
        int64_t interruptedAt = 0;
        constexpr int64_t kStuck = int64_t(kStuckCallMs) * 1000000;
        constexpr int64_t kShutdown = int64_t(kShutdownMs) * 1000000;
        const int signal = receivedSignal ? int(receivedSignal) : SIGTERM;
        // The shutdown's last check: when, and how many steps it had done then.
        int64_t checkedAt = 0;
        uint64_t checkedSteps = 0;
        for (;;) {
            std::this_thread::sleep_for(kWatchStep);
            if (watcherStop.load())
                return;
            const int64_t entry = watchedGuardSince();
            const int64_t now = steadyNow();
            // A shutdown that waits for a stuck worker would keep the process for ever; one
            // that moves, however slowly, is let finish.
            if (const int64_t since = shutdownSince.load(); since != 0) {
                const int64_t watchedFrom = std::max(since, signalled);
                if (checkedAt == 0) {
                    checkedAt = watchedFrom;
                    checkedSteps = shutdownSteps.load();
                }
                if (now - checkedAt > kShutdown) {
                    const uint64_t steps = shutdownSteps.load();
                    if (steps == checkedSteps)
                        endStuck(signal, true);
                    noteSlowShutdown(now - watchedFrom);
                    checkedAt = now;
                    checkedSteps = steps;
                }
            }
            if (entry == 0)
                continue;
            if (entry == interruptedEntry) {
                if (now - interruptedAt > kStuck)
                    endStuck(signal, false);
                continue;
            }
            if (now - std::max(entry, signalled) > kStuck) {
                interruptWatchedGuard();
                interruptedEntry = entry;
                interruptedAt = now;
            }
        }
    }
}

} // namespace

void installTerminationHandler(TerminationHandlers newHandlers)
{
    removeTerminationHandler();
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    handlers = std::move(newHandlers);
    notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char buf[16];
        ssize_t n = 0;
        int count = 0;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
            count += int(n);
        for (int i = 0; i < count && handlers.onSignal; ++i)
            guardedCall(handlers.onSignal);
    });
    watchThisThreadsGuards();
    sem_init(&watcherWake, 0, 0);
    watcherStop = false;
    watcher = new std::thread(watch);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &previous[i]);
}

bool terminationRequested() { return receivedSignal != 0; }

void noteShutdownStarted() { shutdownSince.store(steadyNow()); }

void noteShutdownProgress() { shutdownSteps.fetch_add(1, std::memory_order_relaxed); }

void removeTerminationHandler()
{
    if (pipeFds[0] < 0)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    watcherStop = true;
    sem_post(&watcherWake);
    if (watcher) {
        watcher->join();
        delete watcher;
        watcher = nullptr;
    }
    sem_destroy(&watcherWake);
    notifier.reset();
    handlers = {};
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

} // namespace Platform
