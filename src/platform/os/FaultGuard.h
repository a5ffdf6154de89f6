#pragma once
// Runs code that may fault (plugins, codecs) so that a hardware fault inside it comes
// back as a value instead of ending the process. Faults outside a guard keep the
// behaviour they had before (the previous handler, or the default action).
#include <string>
#include <type_traits>

namespace Platform {

struct Fault {
    const void* address = nullptr; // the faulting instruction
    int signal = 0;                // SIGSEGV, SIGBUS, SIGFPE or SIGILL
    std::string module = "unknown"; // file name of the module holding the address
};

// Runs body(context) on the calling thread. Returns true when it returned normally, or
// false with fault filled when it raised a fault signal; the state of the abandoned code
// (locks, allocations) is left as it was. Exceptions thrown by body pass through.
// Guards may nest.
bool runGuarded(void (*body)(void*), void* context, Fault& fault);

template <class F>
bool runGuarded(F&& function, Fault& fault)
{
    using Function = std::remove_reference_t<F>;
    return runGuarded([](void* context) { (*static_cast<Function*>(context))(); },
        const_cast<void*>(static_cast<const void*>(&function)), fault);
}

// The file name (without folder) of the loaded module that contains address, or
// "unknown".
std::string moduleName(const void* address);

} // namespace Platform
