#pragma once
// Runs code that may fault (plugins, codecs) so that a hardware fault inside it comes
// back as a value instead of ending the process. Faults outside a guard keep the
// behaviour they had before (the previous handler, or the default action).
#include <atomic>
#include <string>
#include <sys/types.h>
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

// The guarded calls take a plain function and its context: these run a callable through them.
template <class F>
void callCallable(void* context)
{
    (*static_cast<F*>(context))();
}

template <class F>
void* callableContext(F& function)
{
    return const_cast<void*>(static_cast<const void*>(&function));
}

template <class F>
bool runGuarded(F&& function, Fault& fault)
{
    return runGuarded(&callCallable<std::remove_reference_t<F>>, callableContext(function), fault);
}

// The file name (without folder) of the loaded module that contains address, or
// "unknown".
std::string moduleName(const void* address);

// A library object that does part of its work on threads of its own (a decoder's frame
// threads), which no guard of ours runs on. Those threads are recorded here; a fault on one
// of them does not end the process: the faulting thread is parked for good (it can never be
// resumed safely), and the fault becomes the fault of the call into the object that is
// waiting for it, or of the next call. Once faulted the object is never called or freed
// again (its threads may hold its locks), and neither is this context: both are leaked.
class FaultContext {
public:
    FaultContext() = default;
    // Forgets the threads: only once the library has ended them, and never after a fault.
    ~FaultContext();
    FaultContext(const FaultContext&) = delete;
    FaultContext& operator=(const FaultContext&) = delete;

    // runGuarded for a call into the object. After a fault on one of its threads the call
    // fails at once, with that fault. While the call waits for the object's threads (in a
    // blocking wait of the C library), a fault on one of them ends the wait and the call.
    // The call's body must keep no memory of its own in use by the object's threads once
    // it is left: only the object's own memory may be in use. One thread calls at a time.
    bool run(void (*body)(void*), void* context, Fault& fault);
    template <class F>
    bool run(F&& function, Fault& fault)
    {
        return run(&callCallable<std::remove_reference_t<F>>, callableContext(function), fault);
    }

    // Threads that the calling thread starts between these two calls are recorded as this
    // object's (new threads take their creator's name, which is made unique meanwhile; a
    // fault in between restores the name). endAdopting names them threadName and is false
    // when some could not be recorded (every place is taken): those must be ended again.
    void beginAdopting();
    bool endAdopting(const char* threadName);
    // Removes the threads from the record, after the library has ended them.
    void forget();

    bool faulted() const { return isFaulted.load(); }
    size_t threadCount() const { return recorded; }

private:
    friend struct FaultContextAccess;
    std::atomic<bool> isFaulted{false};
    std::atomic<bool> claimed{false};  // the first faulting thread records its fault
    std::atomic<bool> surfaced{false}; // the fault has ended a waiting call
    std::atomic<pid_t> caller{0};      // the thread inside a call into the object, or 0
    const void* faultAddress = nullptr;
    int faultSignal = 0;
    size_t recorded = 0;
    unsigned marker = 0;
    char savedName[16] = {};
};

} // namespace Platform
