#pragma once
// Dialogs run in automation mode here, as in the test executables' start: the answers a
// test gives are put into the real controls, and each refusal is remembered.
#include <gtest/gtest.h>

#include <string>

#include "dialog/DialogTemplate.h"
#include "platform/os/LogHook.h"
#include "platform/ui/AutomationAnswers.h"
#include "system/LogCapture.h"
#include "system/Text.h"

namespace DialogTest {

inline void answers(const std::string& json) { ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(json)); }

inline std::string utf8(const std::u16string& text) { return System::WideToUtf8(text); }

// The log lines (source and text) joined, for searching.
inline std::string logText(const LogCapture& log)
{
    std::string all;
    for (const auto& line : log.lines)
        all += "[" + line.source + "] " + line.text + "\n";
    return all;
}

// What the platform layer logs (the boxes it answers, with their whole text).
struct PlatformLog {
    PlatformLog()
    {
        Platform::setLogHook([this](int level, const char*, const std::string& text) {
            lines.push_back(text);
            levels.push_back(level);
        });
    }
    ~PlatformLog() { Platform::setLogHook({}); }
    std::vector<std::string> lines;
    std::vector<int> levels;
};

} // namespace DialogTest
