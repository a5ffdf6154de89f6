/*
 * Checks the log functions by what reaches the sink. LogCapture installs a sink that stores type,
 * source and text of each line, and its destructor puts the discarding sink back. The sink is
 * shared by the whole program, so a test holds one capture at a time and logs only while it lives.
 */
#include "LogCapture.h"

#include "system/Log.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace System;

TEST(Log, LevelRecords)
{
    // SCRIPT and PLUGIN have the same level and colour, so only the name or the record's address
    // tells them apart.
    struct Case {
        const Log::Type& type;
        const char* name;
        int level;
        uint32_t colour;
    };
    const Case cases[] = {
        {Log::VERBOSE, "VERBOSE", 1, 0xCCCCCC},
        {Log::INFO, "INFO", 2, 0xFFFFFF},
        {Log::WARN, "WARN", 3, 0xFFFF7F},
        {Log::ERROR, "ERROR", 4, 0xFF7F7F},
        {Log::SCRIPT, "SCRIPT", 2, 0x7FFF7F},
        {Log::PLUGIN, "PLUGIN", 2, 0x7FFF7F},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.type.name, c.name);
        EXPECT_EQ(c.type.level, c.level) << c.name;
        EXPECT_EQ(c.type.colour, c.colour) << c.name;
    }
}

TEST(Log, EachFunctionSendsItsLevelSourceAndText)
{
    LogCapture capture;
    Log::verbose("A::a", "%d", 1);
    Log::info("A::b", "%s", "two");
    Log::warn("A::c", "three");
    Log::error("A::d", "%05.1f", 4.0);
    Log::script(u"\u3042.lua", "%s", "five");
    Log::verboseWide("A::e", u"\u3044");
    Log::infoWide("A::f", u"seven");
    Log::warnWide("A::g", u"eight");
    Log::errorWide("A::h", u"nine");
    Log::scriptWide(u"s.lua", u"ten");
    Log::writeText(Log::PLUGIN, u"Plugin::\u3046.tvi2", u"eleven");
    // The view covers the first 6 characters only. write() must respect that length and not read
    // on to the terminating zero, so "twelve" arrives.
    Log::write(Log::INFO, "A::i", std::string_view("twelve and more", 6));

    struct Expected {
        const Log::Type* type;
        const char* source;
        const char* text;
    };
    const Expected expected[] = {
        {&Log::VERBOSE, "A::a", "1"},
        {&Log::INFO, "A::b", "two"},
        {&Log::WARN, "A::c", "three"},
        {&Log::ERROR, "A::d", "004.0"},
        {&Log::SCRIPT, "\xE3\x81\x82.lua", "five"},
        {&Log::VERBOSE, "A::e", "\xE3\x81\x84"},
        {&Log::INFO, "A::f", "seven"},
        {&Log::WARN, "A::g", "eight"},
        {&Log::ERROR, "A::h", "nine"},
        {&Log::SCRIPT, "s.lua", "ten"},
        {&Log::PLUGIN, "Plugin::\xE3\x81\x86.tvi2", "eleven"},
        {&Log::INFO, "A::i", "twelve"},
    };
    ASSERT_EQ(capture.lines.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // Types are compared by address: the sink must receive the shared record itself, not a
        // copy.
        EXPECT_EQ(capture.lines[i].type, expected[i].type) << i;
        EXPECT_EQ(capture.lines[i].source, expected[i].source) << i;
        EXPECT_EQ(capture.lines[i].text, expected[i].text) << i;
    }
}

TEST(Log, LongTextsAreCutOnACharacterBoundary)
{
    LogCapture capture;
    std::string kana = "xy";
    // The text is 2 + 400 * 3 = 1202 bytes and the limit is 1023. After "xy", 340 whole characters
    // end at byte 1022; one byte of the next would still fit, but is dropped. Plain x's fill all
    // 1023.
    for (int i = 0; i < 400; ++i)
        kana += "\xE3\x81\x82"; // byte 1023 is inside a character
    Log::info("A", "%s", kana.c_str());
    Log::infoWide("A", Utf8ToWide(kana));
    Log::write(Log::INFO, "A", kana);
    Log::info("A", "%s", std::string(1500, 'x').c_str());
    ASSERT_EQ(capture.lines.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(capture.lines[i].text, kana.substr(0, 1022)) << i;
    EXPECT_EQ(capture.lines[3].text, std::string(1023, 'x'));
}

TEST(Log, TheDiscardingSinkDropsLines)
{
    int calls = 0;
    Log::setSink([&](const Log::Type&, const char*, const char*) { ++calls; });
    Log::info("A", "kept");
    // An empty function means discard, so logging without a sink is harmless. The reset also
    // removes the lambda, which refers to the local counter, before the test returns.
    Log::setSink({});
    Log::info("A", "dropped");
    Log::errorWide("A", u"dropped");
    Log::writeText(Log::INFO, u"A", u"dropped");
    EXPECT_EQ(calls, 1);
}

} // namespace
