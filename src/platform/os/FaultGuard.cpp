#include "platform/os/FaultGuard.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Plain data only: the signal handler reads it, so it must need no initialisation.
struct GuardState {
    sigjmp_buf* jump;
    const void* address;
    int signal;
};
thread_local GuardState guardState;

struct sigaction previousActions[NSIG];

// A fault from running out of stack needs a stack of its own to be handled on. Each
// thread that uses a guard gets one, unless it already has one.
struct AlternateStack {
    void* memory = nullptr;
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
        stack_t current{};
        if (memory || sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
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

void onFault(int signal, siginfo_t* info, void* context)
{
    GuardState& state = guardState;
    if (!state.jump) {
        passOn(signal, info, context);
        return;
    }
    state.address = instructionAddress(info, context);
    state.signal = signal;
    siglongjmp(*state.jump, 1);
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
            sigaction(signal, &action, &previousActions[signal]);
        }
    });
}

} // namespace

bool runGuarded(void (*body)(void*), void* context, Fault& fault)
{
    installHandlers();
    alternateStack.ensure();
    GuardState& state = guardState;
    sigjmp_buf* const previous = state.jump;
    sigjmp_buf jump;
    // The signal mask is saved so that the jump out of the handler unblocks the signal.
    if (sigsetjmp(jump, 1) != 0) {
        state.jump = previous;
        fault.address = state.address;
        fault.signal = state.signal;
        fault.module = moduleName(fault.address);
        return false;
    }
    state.jump = &jump;
    try {
        body(context);
    } catch (...) {
        state.jump = previous;
        throw;
    }
    state.jump = previous;
    return true;
}

std::string moduleName(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return "unknown";
    std::string path = info.dli_fname ? info.dli_fname : "";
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
