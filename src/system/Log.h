#pragma once
// The one log sink of the program. Callers name the qualified function that logs as the
// source and give a printf text; the text is cut at 1023 bytes. Until the logger is
// acquired (and after it is released) the sink formats nothing and drops every line.
#include <cstdint>
#include <functional>
#include <string>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace System::Log {

struct Type {
    const char* name;
    int32_t level;
    uint32_t colour; // 0xRRGGBB, the line colour in the log window
};

extern const Type VERBOSE; // 1
extern const Type INFO;    // 2
extern const Type WARN;    // 3
extern const Type ERROR;   // 4
extern const Type SCRIPT;  // 2
extern const Type PLUGIN;  // 2

using Sink = std::function<void(const Type& type, const char* source, const char* text)>;

// Installs a sink; an empty function installs the discarding one. Main thread, while no
// worker runs (start-up and the end of shutdown).
void setSink(Sink sink);

void verbose(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void info(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warn(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void script(std::u16string_view source, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Already formatted wide texts (format them with System::formatText).
void verboseWide(const char* source, std::u16string_view text);
void infoWide(const char* source, std::u16string_view text);
void warnWide(const char* source, std::u16string_view text);
void errorWide(const char* source, std::u16string_view text);
void scriptWide(std::u16string_view source, std::u16string_view text);
void writeText(const Type& type, std::u16string_view source, std::u16string_view text);

// Sends an already formatted narrow text (cut at 1023 bytes) to the sink.
void write(const Type& type, const char* source, std::string_view text);

// Whether a printf format takes exactly the given kinds of arguments in order: 'i' an
// integer (d i o u x X c), 'f' a floating value (f F e E g G a A), 's' a text; "%%" takes
// none. Anything else ("*", "%n", "%p", a cut-off conversion) does not match.
constexpr bool formatTakes(const char* format, std::initializer_list<char> kinds)
{
    auto in = [](char c, const char* set) {
        for (; *set; ++set)
            if (*set == c)
                return true;
        return false;
    };
    const char* kind = kinds.begin();
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (*++p == '%')
            continue;
        while (in(*p, "-+ #0"))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.')
            for (++p; *p >= '0' && *p <= '9';)
                ++p;
        while (in(*p, "hlLqjzt"))
            ++p;
        const char taken = in(*p, "diouxXc") ? 'i' : in(*p, "fFeEgGaA") ? 'f' : *p == 's' ? 's' : 0;
        if (taken == 0 || kind == kinds.end() || *kind != taken)
            return false;
        ++kind;
    }
    return kind == kinds.end();
}

template <class T>
constexpr char formatKind()
{
    using U = std::decay_t<T>;
    if constexpr (std::is_integral_v<U>)
        return 'i';
    else if constexpr (std::is_floating_point_v<U>)
        return 'f';
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
        return 's';
    else
        return '?';
}

void formatDoesNotFitItsArguments(); // never defined: reached only while compiling

// A format handed through a helper to the log: fixed when the program is built and checked
// then against the arguments the helper gives it, so no text from outside can become one.
template <class... Args>
struct Format {
    consteval Format(const char* format) : text(format)
    {
        if (!formatTakes(format, {formatKind<Args>()...}))
            formatDoesNotFitItsArguments();
    }
    const char* text;
};

} // namespace System::Log
