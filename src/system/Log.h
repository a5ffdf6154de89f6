#pragma once
// The one log sink of the program. Callers name the qualified function that logs as the
// source and give a printf text; the text is cut at 1023 bytes. Until the logger is
// acquired (and after it is released) the sink formats nothing and drops every line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

} // namespace System::Log
