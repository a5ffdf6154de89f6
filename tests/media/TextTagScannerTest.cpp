/*
 * Fixes which strings count as tags, how long each match is and which text lands in its groups.
 * Scan results are flattened into one string, so a table can pair each input with its expected
 * outcome. The look-ahead limit and the number conversion are checked separately.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/TextTagScanner.h"

namespace {

using Media::TextTagScanner;

// Cuts each UTF-16 unit to one char, so only ASCII text comes out readable.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// "-" marks an absent group; groups are listed 1 to 4.
std::string describe(std::u16string_view text)
{
    // Scans at position 0 only; a tag further along in the text would not be found here.
    auto tag = TextTagScanner::scan(text, 0);
    if (!tag)
        return "none";
    // The length includes both brackets but nothing after them: "<#ff0000>x" gives 9.
    std::string out = std::to_string(tag->length) + ":";
    // A group that is present but empty prints as "[]", which differs from an absent one:
    // "<s,,BI>" has no size but an empty family.
    for (const auto& g : tag->groups)
        out += "[" + (g ? narrow(*g) : std::string("-")) + "]";
    return out;
}

TEST(TextTagScanner, GroupsFollowTheTagPatterns)
{
    struct Case {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"<#ff0000>x", "9:[ff0000][-][-][-]"},
        {u"<#,00ff00>", "10:[][00ff00][-][-]"},
        {u"<#>", "3:[][-][-][-]"},
        {u"<#a,b,c>", "none"},
        {u"<@Noto Sans, JP>", "16:[Noto Sans, JP][-][-][-]"},
        {u"<s*2>", "5:[*2][-][-][-]"},
        {u"<s>", "3:[-][-][-][-]"},
        {u"<s,,BI>", "7:[-][][BI][-]"},
        {u"<s10,,5>", "8:[10][][-][5]"},       // a number after the family is the edge
        {u"<s10,BI>", "8:[10][BI][-][-]"},     // the family is preferred
        {u"<s10,Font,S,3>", "14:[10][Font][S][3]"},
        {u"<s10,a,b,c,d>", "none"},
        {u"<s+>", "none"},
        {u"<p+5,-5>", "8:[+5][-5][-][-]"},
        {u"<p1,2,3>", "8:[1][2][3][-]"},
        {u"<p10>", "5:[10][-][-][-]"},
        {u"<p1,x>", "none"},
        {u"<r>", "3:[-][-][-][-]"},
        {u"<r2.5>", "6:[2.5][-][-][-]"},
        {u"<w*1>", "5:[*1][-][-][-]"},
        {u"<w>", "none"},
        {u"<c>", "3:[-][-][-][-]"},
        {u"<c0.5>", "6:[0.5][-][-][-]"},
        {u"<x>", "none"},
        {u"<", "none"},
        {u"<>", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.text), c.expected) << narrow(c.text);
}

TEST(TextTagScanner, LooksOnlyABoundedWayAhead)
{
    // The brackets and "@" add 3 units, so this tag is 3 over the limit, while the one below is
    // exactly kMaxTagLength long and must still match.
    std::u16string far = u"<@" + std::u16string(TextTagScanner::kMaxTagLength, u'a') + u">";
    EXPECT_EQ(describe(far), "none");
    std::u16string near = u"<@" + std::u16string(TextTagScanner::kMaxTagLength - 3, u'a') + u">";
    EXPECT_NE(describe(near), "none");
}

TEST(TextTagScanner, NumbersConvertLikeTheTagsWriteThem)
{
    EXPECT_FLOAT_EQ(*TextTagScanner::toFloat(u"+2.5"), 2.5f);
    EXPECT_FLOAT_EQ(*TextTagScanner::toFloat(u"-3"), -3.0f);
    // Conversion stops at the second point and keeps what it has read so far.
    EXPECT_FLOAT_EQ(*TextTagScanner::toFloat(u"1.2.3"), 1.2f);
    EXPECT_FALSE(TextTagScanner::toFloat(u"."));
    EXPECT_FALSE(TextTagScanner::toFloat(u""));
    // Sixty nines are about 1e60, above the float maximum of about 3.4e38 but well within a
    // double.
    EXPECT_FALSE(TextTagScanner::toFloat(std::u16string(60, u'9')));   // out of range
    EXPECT_TRUE(TextTagScanner::toDouble(std::u16string(60, u'9')));
}

} // namespace
