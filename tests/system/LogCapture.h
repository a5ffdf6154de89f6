#pragma once
// Collects the lines sent to the log sink while a test runs; the discarding sink comes
// back afterwards.
#include "system/Log.h"

#include <string>
#include <vector>

struct LogCapture {
    struct Line {
        const System::Log::Type* type;
        std::string source;
        std::string text;
    };
    std::vector<Line> lines;

    LogCapture()
    {
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            lines.push_back({&type, source, text});
        });
    }
    ~LogCapture() { System::Log::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};
