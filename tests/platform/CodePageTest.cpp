#include "platform/os/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, Cp932ToUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abc\\", "abc\\"},
        {"\x82\xA0\x83\x41", "\xE3\x81\x82\xE3\x82\xA2"}, // hiragana, katakana
        {"\xB1", "\xEF\xBD\xB1"},                        // half-width katakana
        {"\x87\x40", "\xE2\x91\xA0"},                    // a vendor extension of the code page
        {"\x82", "\xEF\xBF\xBD"},                        // a lead byte cut by the end
        {"\xA0x", "\xEF\xBF\xBDx"},                      // a byte that starts nothing
        {"\x82\x20", "\xEF\xBF\xBD "},                   // a lead byte without its trail byte
    };
    for (const auto& [cp932, utf8] : cases)
        EXPECT_EQ(Platform::cp932ToUtf8(cp932), utf8);
}

TEST(CodePage, Utf8ToCp932)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\xE3\x81\x82\xE2\x91\xA0", "a\x82\xA0\x87\x40"},
        {"\xF0\x9F\x98\x80x", "?x"}, // a character the code page lacks
        {"\xFFx", "?x"},             // not UTF-8
        {"x\xE3\x81", "x?"},         // cut by the end
    };
    for (const auto& [utf8, cp932] : cases)
        EXPECT_EQ(Platform::utf8ToCp932(utf8), cp932);
}

} // namespace
