#include "platform/os/FaultGuard.h"
#include "platform/os/GuardWatch.h"
#include "platform/os/SharedLibrary.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform {
namespace {

// abort() inside a guarded call (a plugin's failed assertion) is contained like a fault.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Plain data only: the signal handler reads it, so it must need no initialisation.
struct GuardState {
    sigjmp_buf* jump;
    const void* address;
    int signal;
    FaultContext* context;   // of the innermost call into an object with threads of its own
    sigjmp_buf* contextJump; // that call's guard
    FaultContext* adopting;  // whose threads this thread is starting (its name is changed)
    bool watched;            // the thread whose guards another thread watches
};
thread_local GuardState guardState;

// The watched thread: its id and when it entered its outermost guarded call (0: in none).
std::atomic<pid_t> watchedThread{0};
std::atomic<int64_t> watchedEntry{0};

int64_t steadyNanoseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ends the watched thread's guarded call; taken once, like the wake signal's number.
int interruptSignalNumber = 0;

// How a guard was left by a jump: a fault on its own thread, or one of the object's threads
// faulted while the call waited for it.
constexpr int kOwnFault = 1;
constexpr int kDelegatedFault = 2;

// Wakes a call that waits for a thread that has faulted: a real-time signal kept for this,
// its number taken once so that the handlers only read it.
int wakeSignalNumber = 0;
int wakeSignal() { return wakeSignalNumber; }

struct sigaction previousActions[NSIG];

// A fault from running out of stack needs a stack of its own to be handled on. Each
// thread that uses a guard gets one, unless it already has one.
struct AlternateStack {
    void* memory = nullptr;
    bool checked = false;
    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
    void ensure()
    {
        if (checked)
            return;
        checked = true;
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
        void* block = std::malloc(size);
        if (!block)
            return;
        stack_t stack{};
        stack.ss_sp = block;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(block);
            return;
        }
        memory = block;
    }
};
thread_local AlternateStack alternateStack;

const void* instructionAddress(const siginfo_t* info, const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc)
        return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc)
        return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    return info->si_addr;
}

void passOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = previousActions[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler == SIG_IGN && info->si_code <= 0) {
        return; // sent by a process and ignored before: still ignored
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: it strikes as soon as the handler returns.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(signal, &defaults, nullptr);
    raise(signal);
}

pid_t currentThread() { return pid_t(syscall(SYS_gettid)); }

// Threads recorded as working for an object: a fixed table that the handler reads without
// locks. A place is taken by setting its owner first; it is given up by clearing the
// thread first.
struct ThreadPlace {
    std::atomic<pid_t> thread{0};
    std::atomic<FaultContext*> owner{nullptr};
};
constexpr size_t kThreadPlaces = 1024;
ThreadPlace threadPlaces[kThreadPlaces];

bool recordThread(FaultContext* owner, pid_t thread)
{
    for (ThreadPlace& place : threadPlaces) {
        FaultContext* none = nullptr;
        if (place.owner.compare_exchange_strong(none, owner)) {
            place.thread.store(thread);
            return true;
        }
    }
    return false;
}

FaultContext* ownerOf(pid_t thread)
{
    for (ThreadPlace& place : threadPlaces)
        if (place.thread.load() == thread)
            return place.owner.load();
    return nullptr;
}

} // namespace

// The handlers' way into a context's fields.
struct FaultContextAccess {
    // A fault on one of the object's threads: record it, wake the call that may be waiting
    // for this thread, and park the thread for good. Only async-signal-safe calls here.
    [[noreturn]] static void delegate(FaultContext& context, int signal, const void* address)
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, nullptr);
        if (!context.claimed.exchange(true)) {
            context.faultAddress = address;
            context.faultSignal = signal;
            // Set before the caller is read, as the caller sets itself before it reads
            // this: either this thread sees the call and wakes it, or the call sees the
            // fault.
            context.isFaulted.store(true);
        }
        // The call may be busy when the wake comes (it then ignores it) and wait later, so
        // it is woken until it has come out or has left the call.
        const pid_t process = getpid();
        for (;;) {
            const pid_t caller = context.caller.load();
            if (caller == 0 || context.surfaced.load())
                break;
            syscall(SYS_tgkill, process, caller, wakeSignal());
            struct timespec interval {0, 1000000};
            nanosleep(&interval, nullptr);
        }
        for (;;)
            pause();
    }
    static bool faulted(const FaultContext& context) { return context.isFaulted.load(); }
    static void surface(FaultContext& context) { context.surfaced.store(true); }
    static void fillFault(const FaultContext& context, Fault& fault)
    {
        fault.address = context.faultAddress;
        fault.signal = context.faultSignal;
    }
    static std::atomic<pid_t>& caller(FaultContext& context) { return context.caller; }
    static const char* savedName(const FaultContext& context) { return context.savedName; }
};

namespace {

// Whether the interrupted thread was blocked waiting for another thread (a condition
// variable, semaphore or join, which wait with FUTEX_WAIT_BITSET), or had just come back
// from a wait that the wake interrupted. Only from there is leaving the call safe: jumping
// out of arbitrary code could leave a lock of the C library held (the allocator's, say).
// The wake is delivered with SA_RESTART, so an interrupted wait is rewound to its system
// call instruction with the call's number back in place.
bool interruptedInWait(const void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return false;
#if defined(__x86_64__)
    const greg_t* registers = uc->uc_mcontext.gregs;
    const auto* ip = reinterpret_cast<const unsigned char*>(registers[REG_RIP]);
    const auto isSyscall = [](const unsigned char* at) { return at[0] == 0x0F && at[1] == 0x05; };
    if (isSyscall(ip) && registers[REG_RAX] == SYS_futex && (registers[REG_RSI] & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET)
        return true;
    // The instruction before is read only when it is on the same page.
    return (reinterpret_cast<uintptr_t>(ip) & 4095) >= 2 && isSyscall(ip - 2) && registers[REG_RAX] == -EINTR;
#elif defined(__aarch64__)
    const auto& registers = uc->uc_mcontext;
    const auto* pc = reinterpret_cast<const uint32_t*>(registers.pc);
    constexpr uint32_t kSvc0 = 0xD4000001;
    if (*pc == kSvc0 && registers.regs[8] == SYS_futex && (registers.regs[1] & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET)
        return true;
    return (reinterpret_cast<uintptr_t>(pc) & 4095) >= 4 && pc[-1] == kSvc0 && int64_t(registers.regs[0]) == -EINTR;
#else
    return true; // no way to tell: a waiting call must still end
#endif
}

void onFault(int signal, siginfo_t* info, void* context)
{
    GuardState& state = guardState;
    if (!state.jump) {
        if (FaultContext* owner = ownerOf(currentThread()))
            FaultContextAccess::delegate(*owner, signal, instructionAddress(info, context));
        passOn(signal, info, context);
        return;
    }
    state.address = instructionAddress(info, context);
    state.signal = signal;
    siglongjmp(*state.jump, kOwnFault);
}

// A request to leave the guarded call the thread is in: a jump out of it, as a fault would.
void onInterrupt(int, siginfo_t* info, void* context)
{
    GuardState& state = guardState;
    if (!state.jump)
        return;
    state.address = instructionAddress(info, context);
    state.signal = SIGTERM;
    siglongjmp(*state.jump, kOwnFault);
}

// A wake ends the innermost call into an object only when that object has faulted and the
// call is waiting; a late or stray wake is ignored (the faulting thread sends another).
void onWake(int, siginfo_t*, void* context)
{
    GuardState& state = guardState;
    FaultContext* target = state.context;
    if (!target || !state.contextJump || !FaultContextAccess::faulted(*target) || !interruptedInWait(context))
        return;
    FaultContextAccess::surface(*target);
    siglongjmp(*state.contextJump, kDelegatedFault);
}

void installHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kSignals) {
            struct sigaction action {};
            action.sa_sigaction = onFault;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            // The previous action is read first so that it is known before ours can run.
            sigaction(signal, nullptr, &previousActions[signal]);
            sigaction(signal, &action, nullptr);
        }
        wakeSignalNumber = SIGRTMAX - 6;
        struct sigaction wake {};
        wake.sa_sigaction = onWake;
        wake.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&wake.sa_mask);
        sigaction(wakeSignal(), &wake, nullptr);
        interruptSignalNumber = SIGRTMAX - 5;
        struct sigaction interrupt {};
        interrupt.sa_sigaction = onInterrupt;
        interrupt.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
        sigemptyset(&interrupt.sa_mask);
        sigaction(interruptSignalNumber, &interrupt, nullptr);
    });
}

// Runs body under a guard; with an owner, as a call into that object.
bool guardedCall(FaultContext* owner, void (*body)(void*), void* context, Fault& fault)
{
    installHandlers();
    alternateStack.ensure();
    GuardState& state = guardState;
    const GuardState previous = state;
    std::atomic<pid_t>* caller = owner ? &FaultContextAccess::caller(*owner) : nullptr;
    const pid_t previousCaller = caller ? caller->load() : 0;
    const auto restore = [&] {
        if (state.adopting && state.adopting != previous.adopting) {
            // A fault while threads were being started: the thread gets its name back.
            prctl(PR_SET_NAME, FaultContextAccess::savedName(*state.adopting));
        }
        state.jump = previous.jump;
        state.context = previous.context;
        state.contextJump = previous.contextJump;
        state.adopting = previous.adopting;
        if (state.watched && !previous.jump)
            watchedEntry.store(0);
        if (caller)
            caller->store(previousCaller);
    };
    sigjmp_buf jump;
    // The signal mask is saved so that the jump out of the handler unblocks the signal.
    const int left = sigsetjmp(jump, 1);
    if (left != 0) {
        restore();
        if (left == kDelegatedFault) {
            FaultContextAccess::fillFault(*owner, fault);
        } else {
            fault.address = state.address;
            fault.signal = state.signal;
        }
        fault.module = moduleName(fault.address);
        return false;
    }
    state.jump = &jump;
    if (state.watched && !previous.jump)
        watchedEntry.store(steadyNanoseconds());
    if (owner) {
        state.context = owner;
        state.contextJump = &jump;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        caller->store(currentThread());
        if (FaultContextAccess::faulted(*owner)) {
            restore();
            FaultContextAccess::fillFault(*owner, fault);
            fault.module = moduleName(fault.address);
            return false;
        }
    }
    try {
        body(context);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

} // namespace

void watchThisThreadsGuards()
{
    installHandlers();
    guardState.watched = true;
    watchedThread.store(currentThread());
}

int64_t watchedGuardSince() { return watchedEntry.load(); }

void interruptWatchedGuard()
{
    const pid_t thread = watchedThread.load();
    if (thread != 0 && interruptSignalNumber != 0)
        syscall(SYS_tgkill, getpid(), thread, interruptSignalNumber);
}

bool runGuarded(void (*body)(void*), void* context, Fault& fault)
{
    return guardedCall(nullptr, body, context, fault);
}

bool FaultContext::run(void (*body)(void*), void* context, Fault& fault)
{
    return guardedCall(this, body, context, fault);
}

void FaultContext::beginAdopting()
{
    installHandlers();
    static std::atomic<unsigned> markers{0};
    marker = markers.fetch_add(1) % 10000000;
    char name[16];
    std::snprintf(name, sizeof name, "tv2adopt%u", marker);
    prctl(PR_GET_NAME, savedName);
    prctl(PR_SET_NAME, name);
    guardState.adopting = this;
}

bool FaultContext::endAdopting(const char* threadName)
{
    char name[16];
    std::snprintf(name, sizeof name, "tv2adopt%u", marker);
    prctl(PR_SET_NAME, savedName);
    guardState.adopting = nullptr;
    // New threads took the creator's name, so the threads bearing it now are the ones the
    // calling thread started meanwhile (and those they started).
    bool complete = true;
    const pid_t self = currentThread();
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    while (const dirent* entry = readdir(tasks)) {
        const pid_t thread = pid_t(std::atoi(entry->d_name));
        if (thread <= 0 || thread == self)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", int(thread));
        char comm[32] = {};
        const int file = open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        const ssize_t n = read(file, comm, sizeof comm - 1);
        close(file);
        if (n > 0 && comm[n - 1] == '\n')
            comm[n - 1] = 0;
        if (n <= 0 || std::strcmp(comm, name) != 0)
            continue;
        if (!recordThread(this, thread)) {
            complete = false;
            continue;
        }
        ++recorded;
        // The name is only an aid to whoever lists the threads.
        const int renamed = open(path, O_WRONLY | O_CLOEXEC);
        if (renamed >= 0) {
            const ssize_t written = write(renamed, threadName, std::strlen(threadName));
            (void)written;
            close(renamed);
        }
    }
    closedir(tasks);
    return complete;
}

void FaultContext::forget()
{
    for (ThreadPlace& place : threadPlaces)
        if (place.owner.load() == this) {
            place.thread.store(0);
            place.owner.store(nullptr);
        }
    recorded = 0;
}

FaultContext::~FaultContext() { forget(); }

std::string moduleName(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return "unknown";
    std::string path = info.dli_fname ? knownLibraryName(info.dli_fname) : "";
    if (path.empty()) {
        // The main program may be listed without a name.
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return "unknown";
        path.assign(buffer, n);
    }
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty())
        return "unknown";
    return name.substr(0, 255);
}

} // namespace Platform
