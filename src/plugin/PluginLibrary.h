#pragma once
// One loaded plugin library and the guarded call into plugin code.
//
// Every call from the program into a plugin goes through callPluginFunction: a fault
// inside the plugin (a bad address, a division by zero, an illegal instruction) becomes an
// ordinary exception naming the plugin function, the calling place and the plugin, and the
// library that faulted is disabled for the rest of the session. Its later calls are
// skipped with a warning, and the fault is shown once (reportPluginFailure).
//
// Functions of the program that plugins call never throw into plugin frames: they run
// their body through hostFunction, which keeps the failure and hands back a neutral
// value; the guarded call rethrows the kept failure once the plugin has returned.
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "plugin/TrustedFile.h"
#include "system/Exception.h"

namespace Plugin {

class PluginLibrary;

// A call into a plugin that faulted. firstFault: the first fault of its library, the one
// that is shown.
class PluginFault : public std::runtime_error {
public:
    PluginFault(const std::runtime_error& error, bool firstFault) : std::runtime_error(error), firstFault(firstFault) {}
    bool firstFault;
};

// Thrown in place of a call into a library that faulted before (logged at WARN only).
class PluginDisabled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Detail {

// The failures of program functions called from inside one guarded call.
struct CallFrame {
    std::exception_ptr hostFailure;
    CallFrame* previous = nullptr;
};

class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    void rethrowHostFailure();
private:
    CallFrame frame;
};

void checkEnabled(PluginLibrary* owner, const char* call, const char* place);
[[noreturn]] void throwFault(const std::exception& structured, PluginLibrary* owner);
[[noreturn]] void throwEmptyFunction(const char* call, const char* place, const std::u16string& label);
void keepHostFailure(const char* place, std::exception_ptr failure) noexcept;
// Whether the calling thread is inside a guarded call into plugin code.
bool insidePluginCall() noexcept;

template <class F>
bool isEmptyFunction(const F& function)
{
    if constexpr (std::is_constructible_v<bool, const F&>)
        return !static_cast<bool>(function);
    else
        return false;
}

} // namespace Detail

// Runs function (a plugin function bound to its arguments) under the fault guard and
// returns its result. owner is the library whose code runs (null for none known): a
// disabled owner is not called (PluginDisabled), a fault disables it (PluginFault).
template <class F>
auto callPluginFunction(F&& function, const char* call, const char* place, const std::u16string& label,
    PluginLibrary* owner = nullptr) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    Detail::checkEnabled(owner, call, place);
    if (Detail::isEmptyFunction(function))
        Detail::throwEmptyFunction(call, place, label);
    Detail::CallScope scope;
    std::exception_ptr thrown;
    std::conditional_t<std::is_void_v<Result>, int, std::remove_cv_t<Result>> result{};
    try {
        System::Exception::guardPluginCall(call, place, label, [&] {
            // An exception from plugin code (a C++ plugin) is kept here, inside the guard,
            // so that only a fault leaves guardPluginCall by throwing.
            try {
                if constexpr (std::is_void_v<Result>)
                    function();
                else
                    result = function();
            } catch (...) {
                thrown = std::current_exception();
            }
        });
    } catch (const std::exception& structured) {
        Detail::throwFault(structured, owner);
    }
    if (thrown)
        std::rethrow_exception(thrown);
    scope.rethrowHostFailure();
    if constexpr (!std::is_void_v<Result>)
        return result;
}

// The guard of the unload step: call text "(void (*)())uninitializeProc", no label.
void callPluginCleanup(void (*function)(), const char* place);

// Runs the body of a program function that plugin code called. An exception is kept for
// the guarded call that runs the plugin (or logged when none runs on this thread) and
// fallback is returned; nothing is thrown into the plugin.
template <class R, class F>
R hostFunction(const char* place, R fallback, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        Detail::keepHostFailure(place, std::current_exception());
        return fallback;
    }
}

template <class F>
void hostProcedure(const char* place, F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        Detail::keepHostFailure(place, std::current_exception());
    }
}

// Copies a plugin's wide text (null gives the empty text) of at most limit characters,
// guarded with the call text "memcpy".
std::u16string copyPluginText(const char16_t* text, const char* place, const std::u16string& label,
    PluginLibrary* owner, size_t limit = 4096);
// Copies a plugin's record of size bytes, guarded with the call text "memcpy".
void copyPluginRecord(void* target, const void* source, size_t size, const char* place,
    const std::u16string& label, PluginLibrary* owner);

// Shows a failure of plugin code once: nothing for PluginDisabled and for a fault of a
// library that was shown already; otherwise an error box with prefix and text (posted to
// the main thread from other threads).
void reportPluginFailure(const std::exception& failure, const std::u16string& prefix);

class PluginLibrary {
public:
    // The load steps shared by every kind: log "LoadLibrary: <path>", dlopen of the file
    // the trust check held open (never of whatever the path leads to now), then
    // InitializeLogger and InitializePlugin(2001900) when the library exports them. Throws
    // on failure (an untrusted file among them), with nothing left loaded. place and
    // unloadPlace are the kind's constructor and destructor names.
    static std::shared_ptr<PluginLibrary> load(const TrustedFile& file, const char* place, const char* unloadPlace);
    // UninitializePlugin (guarded) and dlclose; failures are logged and dropped. A library
    // that faulted is neither called nor closed: its own threads may still run its code.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::u16string& path() const { return libraryPath; }
    // The text after the last "/" of the path: the plugin's module name in logs.
    const std::u16string& fileName() const { return libraryFileName; }
    void* handle() const { return library; }
    void* symbol(const char* name) const;

    // Looks up the kind's getter (missing: "GetProcAddress() failed.") and calls it
    // guarded; a null table is refused.
    template <class Table>
    Table* getTable(const char* getter, const char* call, const char* place)
    {
        auto* proc = reinterpret_cast<Table* (*)()>(requireSymbol(getter, place));
        Table* table = callPluginFunction([proc] { return proc(); }, call, place, libraryPath, this);
        if (!table)
            refuseNullTable(place);
        return table;
    }
    void* requireSymbol(const char* name, const char* place) const;

    bool isDisabled() const { return disabled.load(std::memory_order_acquire); }
    // Marks the library as faulted; true for the first fault.
    bool disable() { return !disabled.exchange(true, std::memory_order_acq_rel); }

    // The loaded library whose code holds address, or null.
    static std::shared_ptr<PluginLibrary> findByAddress(const void* address);

private:
    PluginLibrary(std::u16string path, const char* unloadPlace);
    [[noreturn]] void refuseNullTable(const char* place) const;
    // Lets the held file go once the library is out of the process. While it is mapped the
    // descriptor stays open, so that its name is never another file's.
    void releaseHeldFile();

    std::u16string libraryPath;
    std::u16string libraryFileName;
    std::string nativePath;
    const char* unloadPlace;
    void* library = nullptr;
    std::shared_ptr<Platform::HeldFile> heldFile;
    std::atomic<bool> disabled{false};
};

using PluginLibraryRef = std::shared_ptr<PluginLibrary>;

} // namespace Plugin
