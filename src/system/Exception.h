#pragma once
// Builders of the program's exceptions. Each builder logs the failure once at ERROR under
// the source "Exception" and returns a std::runtime_error whose text is complete and ready
// to show; the caller throws it:  throw System::Exception::make(place, message);
//
// On this platform the "last error" is errno. Like a Win32 code it is turned into an
// HRESULT-style number (0x8007xxxx) so the texts keep their one shape everywhere.
#include "platform/os/FaultGuard.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace System::Exception {

// Filled by the fault guard around calls into plugin and codec code.
struct FaultRecord {
    const void* address = nullptr;
    uint32_t code = 0;           // the signal number
    std::string module = "unknown";
};

std::runtime_error make(const char* place, const char* message, const char* note = nullptr);
// make's exception without its log line: for a failure that is already in the log and comes
// again (the same file failing in every frame that shows it).
std::runtime_error makeRepeated(const char* place, const char* message);
// make's exception, logged only the first time in a run that a failure is built for the
// subject (a file's path): a file that fails in every frame that shows it fills no log.
std::runtime_error makeOnce(const std::string& subject, const char* place, const char* message,
    const char* note = nullptr);
std::runtime_error makeFormat(const char* place, const char* message, const char* noteFormat, ...)
    __attribute__((format(printf, 3, 4)));
std::runtime_error makeHResult(const char* call, const char* place, int32_t hresult);
// errno of the calling thread (or the given one).
std::runtime_error makeLastError(const char* call, const char* place);
std::runtime_error makeLastError(const char* call, const char* place, int error);
std::runtime_error makeWin32Error(const char* place, int error);
std::runtime_error makeStructured(const char* call, const char* place, const FaultRecord& fault);
std::runtime_error makeStructuredPlugin(const char* call, const char* place, const FaultRecord& fault,
    const std::u16string& pluginFile);

// 0 or less unchanged, else 0x80070000 | (code & 0xFFFF).
int32_t toHResult(int error);
// The system's text for an HRESULT made by toHResult (or for a plain code).
std::string systemMessage(int32_t hresult);

inline FaultRecord toFaultRecord(const Platform::Fault& fault)
{
    return {fault.address, static_cast<uint32_t>(fault.signal), fault.module};
}

// Runs function under the fault guard; a fault inside it is thrown as makeStructured
// (the abandoned code's state stays as it was, so call only code that owns no state of
// ours across the call).
template <class F>
void guardCall(const char* call, const char* place, F&& function)
{
    Platform::Fault fault;
    if (!Platform::runGuarded(std::forward<F>(function), fault))
        throw makeStructured(call, place, toFaultRecord(fault));
}

// The same for a call into a plugin, naming the plugin's file.
template <class F>
void guardPluginCall(const char* call, const char* place, const std::u16string& pluginFile, F&& function)
{
    Platform::Fault fault;
    if (!Platform::runGuarded(std::forward<F>(function), fault))
        throw makeStructuredPlugin(call, place, toFaultRecord(fault), pluginFile);
}

} // namespace System::Exception
