// Formats handed through helpers to the log are checked against their arguments while the
// program is built: every case below is decided by the compiler.
#include <gtest/gtest.h>

#include "system/Log.h"

using System::Log::formatTakes;

static_assert(formatTakes("set xy grid enable=%d", {'i'}));
static_assert(formatTakes("set current scnene [%s](%d)", {'s', 'i'}));
static_assert(formatTakes("100%% at %5.2f, %-3lld, %02x", {'f', 'i', 'i'}));
static_assert(formatTakes("no conversion", {}));
// Too few, too many, the wrong kind, a width from the arguments, a pointer, a write, a cut.
static_assert(!formatTakes("%d %d", {'i'}));
static_assert(!formatTakes("%d", {'i', 'i'}));
static_assert(!formatTakes("%s", {'i'}));
static_assert(!formatTakes("%*d", {'i', 'i'}));
static_assert(!formatTakes("%p", {'i'}));
static_assert(!formatTakes("%n", {'i'}));
static_assert(!formatTakes("cut %", {}));
static_assert(System::Log::formatKind<int32_t>() == 'i' && System::Log::formatKind<const char*>() == 's'
    && System::Log::formatKind<double>() == 'f' && System::Log::formatKind<std::string>() == '?');

TEST(LogFormat, AHelpersFormatKeepsItsText)
{
    // Only literals that fit reach here; the text is handed on as it is.
    constexpr System::Log::Format<const char*, int32_t> format("set current scnene [%s](%d)");
    EXPECT_STREQ(format.text, "set current scnene [%s](%d)");
}
