/*
 * Builds the std::runtime_error for a failure and returns it for the caller to throw. Most makers
 * compose two texts, a single log line and a longer message with [Note] and [Place] sections, and
 * hand both to finish, which logs the first and wraps the second. Error numbers pass through
 * toHResult and systemMessage to get their wording. makeRepeated alone skips the log, which is how
 * makeOnce keeps a recurring failure from filling it.
 */
#include "system/Exception.h"

#include "system/Log.h"
#include "system/Text.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <mutex>
#include <set>
#include <system_error>

namespace System::Exception {
namespace {

constexpr size_t kTextLimit = 1023;

// Passing null for %s is undefined behaviour, so the makers run their text arguments through this
// first.
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// The log line goes out before the exception exists, so a failure that its caller
// handles still leaves its trace.
std::runtime_error finish(const std::string& logLine, const std::string& text)
{
    Log::write(Log::ERROR, "Exception", logLine);
    return std::runtime_error(text);
}

std::string hex32(uint32_t value)
{
    return formatNarrow("0x%08" PRIX32, value);
}

// Pointers as the system's debugger shows them: all digits of the pointer width.
std::string pointerDigits(const void* address)
{
    // The precision of the field comes from the pointer size: 16 digits where pointers have 8
    // bytes. There is no 0x in front; the callers' formats add it.
    return formatNarrow("%0*" PRIXPTR, static_cast<int>(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(address));
}

} // namespace

int32_t toHResult(int error)
{
    // Zero and negative values pass unchanged, a negative one being taken as a result code
    // already. A positive 2 becomes 0x80070002.
    if (error <= 0)
        return error;
    return static_cast<int32_t>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

std::string systemMessage(int32_t hresult)
{
    auto code = static_cast<uint32_t>(hresult);
    // Undoes toHResult: 0x80070002 is looked up as system error 2. The unsigned copy keeps the
    // mask and comparison free of sign trouble.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        return std::system_category().message(static_cast<int>(code & 0xFFFFu));
    if (hresult >= 0)
        return std::system_category().message(hresult);
    return "unknown error";
}

std::runtime_error make(const char* place, const char* message, const char* note)
{
    place = orEmpty(place);
    message = orEmpty(message);
    // Only a null note drops the [Note] section; an empty string still prints its heading.
    if (!note)
        return finish(formatNarrow("%s in %s()", message, place),
            formatNarrow("%s\n\n[Place]\n%s()", message, place));
    return finish(formatNarrow("%s in %s() [%s]", message, place, note),
        formatNarrow("%s\n\n[Note]\n%s\n\n[Place]\n%s()", message, note, place));
}

// Same layout as make without a note, but nothing is logged.
std::runtime_error makeRepeated(const char* place, const char* message)
{
    return std::runtime_error(formatNarrow("%s\n\n[Place]\n%s()", orEmpty(message), orEmpty(place)));
}

// The first failure for a subject is logged with its note; later ones give the shorter text and no
// log line. The subject alone decides, so a different message under the same subject counts as a
// repeat. Subjects are remembered until the program ends.
std::runtime_error makeOnce(const std::string& subject, const char* place, const char* message, const char* note)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    // Held while make writes the log, so logging must not come back into makeOnce: the mutex is
    // not recursive.
    std::lock_guard lock(mutex);
    return reported.insert(subject).second ? make(place, message, note) : makeRepeated(place, message);
}

std::runtime_error makeFormat(const char* place, const char* message, const char* noteFormat, ...)
{
    place = orEmpty(place);
    message = orEmpty(message);
    va_list args;
    va_start(args, noteFormat);
    std::string note = formatNarrowV(orEmpty(noteFormat), args);
    va_end(args);
    // Built before the note is shortened, so the log gets the longer form.
    std::string logLine = formatNarrow("%s in %s() [%s]", message, place, note.c_str());
    // Shorten the note further when needed so that the text still ends with the place.
    std::string frame = formatNarrow("%s\n\n[Note]\n\n\n[Place]\n%s()", message, place);
    // The frame is the final text with an empty note, so the two formats must change together. A
    // frame of 100 bytes leaves 923 for the note.
    if (frame.size() < kTextLimit)
        note.resize(utf8CutSize(note, kTextLimit - frame.size()));
    return finish(logLine, formatNarrow("%s\n\n[Note]\n%s\n\n[Place]\n%s()", message, note.c_str(), place));
}

namespace {

// The texts of the few result codes the program's own calls report (the GPU layer's); the
// system has no text for them.
std::string resultText(int32_t hresult)
{
    // Compared as unsigned because these codes do not fit in a positive int32_t.
    switch (static_cast<uint32_t>(hresult)) {
    case 0x80004005u: return "Unspecified error";
    case 0x80070057u: return "The parameter is incorrect";
    case 0x8007000Eu: return "Not enough memory resources are available";
    case 0x887A0005u: return "The GPU device has been removed";
    default: return formatNarrow("error %s", hex32(static_cast<uint32_t>(hresult)).c_str());
    }
}

// The box names the failure in words only: a code the system cannot explain helps nobody
// there. The log keeps the code.
std::runtime_error failedCall(const char* call, const char* place, const std::string& text, int32_t code)
{
    call = orEmpty(call);
    place = orEmpty(place);
    const std::string number = hex32(static_cast<uint32_t>(code));
    // The code goes into the log line only; the exception's text carries the words.
    return finish(formatNarrow("%s() failed in %s() [%s] (HRESULT: %s)", call, place, text.c_str(), number.c_str()),
        formatNarrow("%s() failed.\n\n[Note]\n%s\n\n[Place]\n%s()", call, text.c_str(), place));
}

} // namespace

std::runtime_error makeHResult(const char* call, const char* place, int32_t hresult)
{
    return failedCall(call, place, resultText(hresult), hresult);
}

std::runtime_error makeLastError(const char* call, const char* place)
{
    // errno is read before any other work here, but the caller must come straight from the failed
    // call, since library calls in between may overwrite it.
    return makeLastError(call, place, errno);
}

std::runtime_error makeLastError(const char* call, const char* place, int error)
{
    // Error 5 is logged as 0x80070005, while its wording is looked up from 5 again.
    const int32_t code = toHResult(error);
    return failedCall(call, place, systemMessage(code), code);
}

// Names no failed call: the system's wording itself serves as the message, and the number is not
// logged.
std::runtime_error makeWin32Error(const char* place, int error)
{
    place = orEmpty(place);
    std::string text = systemMessage(toHResult(error));
    return finish(formatNarrow("%s in %s()", text.c_str(), place),
        formatNarrow("%s\n\n[Place]\n%s()", text.c_str(), place));
}

std::runtime_error makeStructured(const char* call, const char* place, const FaultRecord& fault)
{
    call = orEmpty(call);
    place = orEmpty(place);
    std::string code = hex32(fault.code);
    std::string address = pointerDigits(fault.address);
    // Points into the caller's record, which outlives the formatting below.
    const char* module = fault.module.c_str();
    return finish(formatNarrow("%s() structured exception in %s() [Code: %s Address: 0x%s Module: %s]", call, place,
                      code.c_str(), address.c_str(), module),
        formatNarrow("%s() structured exception\n\n[Note]\nCode: %s\nAddress 0x%s\nModule: %s\n\n[Place]\n%s()", call,
            code.c_str(), address.c_str(), module, place));
}

std::runtime_error makeStructuredPlugin(const char* call, const char* place, const FaultRecord& fault,
    const std::u16string& pluginFile)
{
    call = orEmpty(call);
    place = orEmpty(place);
    std::string code = hex32(fault.code);
    std::string address = pointerDigits(fault.address);
    const char* module = fault.module.c_str();
    // Converted because the narrow formats below cannot take UTF-16 text; the plugin gets its own
    // section after the place.
    std::string plugin = WideToAnsi(pluginFile);
    return finish(formatNarrow("%s() structured exception in %s() [Code: %s Address: 0x%s Module: %s Plugin: %s]",
                      call, place, code.c_str(), address.c_str(), module, plugin.c_str()),
        formatNarrow("%s() structured exception\n\n[Note]\nCode: %s\nAddress 0x%s\nModule: %s\n\n[Place]\n%s()\n\n"
                     "[Plugin]\n%s",
            call, code.c_str(), address.c_str(), module, place, plugin.c_str()));
}

} // namespace System::Exception
