// The text window's tag work without the window: nudging the position and size tags around a
// selection, the field under the caret, the word list lines and the dropped text files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "component/EffectTextSettingTags.h"
#include "system/Text.h"

namespace {

using Component::TextSelection;

// One row for nudgeSelection: the selection is half-open, selStart to selEnd, deltas holds one
// step per tag field (two for a position, one for a size), and kind is the letter after "<".
struct NudgeCase {
    const char* name;
    std::u16string text;
    int32_t selStart, selEnd;
    char16_t kind;
    std::vector<int32_t> deltas;
    int presses;
    std::u16string expected;
    std::u16string selected; // the selected text afterwards
};

// The tag before the selection takes the deltas and the tag after it takes their negatives, so
// text behind the pair keeps its place and size. Missing tags are inserted, matching ones are
// rewritten.
TEST(TextSettingTags, NudgesMoveTheSelectionBetweenTwoTags)
{
    // In "then up" the front tag fills 0 to 7, so abc is 8 to 11; the delta -1 turns +0 into -1 in
    // front and into +1 behind. Only signed numbers are relative: <p10,20> stays as it is, yet the
    // closing <p-1,+0> is still added.
    const NudgeCase cases[] = {
        {"two presses right wrap and move", u"abc", 0, 3, u'p', {1, 0}, 2, u"<p+2,+0>abc<p-2,+0>", u"abc"},
        {"then up", u"<p+2,+0>abc<p-2,+0>", 8, 11, u'p', {0, -1}, 1, u"<p+2,-1>abc<p-2,+1>", u"abc"},
        {"existing tags are reused", u"x<p+10,+0>yz<p-10,+0>w", 10, 12, u'p', {0, -1}, 1,
            u"x<p+10,-1>yz<p-10,+1>w", u"yz"},
        {"absolute values stay, no tag before", u"<p10,20>ab", 8, 10, u'p', {1, 0}, 1, u"<p10,20>ab<p-1,+0>", u"ab"},
        {"a sign change keeps the length right", u"<p+0,+0>a<p+0,+0>", 8, 9, u'p', {-1, 0}, 1,
            u"<p-1,+0>a<p+1,+0>", u"a"},
        {"numbers grow a digit", u"<p+9,+0>a<p-9,+0>", 8, 9, u'p', {1, 0}, 1, u"<p+10,+0>a<p-10,+0>", u"a"},
        {"an unreadable field stays", u"<p+x,+0>ab", 8, 10, u'p', {1, 1}, 1, u"<p+x,+1>ab<p-1,-1>", u"ab"},
        {"size up", u"ab", 0, 2, u's', {1}, 1, u"<s+1>ab<s-1>", u"ab"},
        {"size down twice", u"ab", 0, 2, u's', {-1}, 2, u"<s-2>ab<s+2>", u"ab"},
        {"a position tag is no size tag", u"<p+1,+0>ab", 8, 10, u's', {1}, 1, u"<p+1,+0><s+1>ab<s-1>", u"ab"},
        {"inside a line of other text", u"12\nab\n34", 3, 5, u'p', {0, 1}, 1, u"12\n<p+0,+1>ab<p+0,-1>\n34", u"ab"},
    };
    for (const auto& c : cases) {
        // The same selection goes through all presses of a case, so a second press has to find and
        // reuse the tags the first one wrote.
        TextSelection s{c.text, c.selStart, c.selEnd};
        for (int i = 0; i < c.presses; ++i)
            ASSERT_TRUE(Component::nudgeSelection(s, c.kind, c.deltas)) << c.name;
        EXPECT_EQ(System::WideToUtf8(s.text), System::WideToUtf8(c.expected)) << c.name;
        // The offsets must follow the text: wrapping abc moves the selection from 0..3 to 8..11,
        // and +9 growing to +10 moves it one further.
        EXPECT_EQ(System::WideToUtf8(s.text.substr(size_t(s.selStart), size_t(s.selEnd - s.selStart))),
            System::WideToUtf8(c.selected))
            << c.name;
    }
    // Without a selection nothing changes.
    TextSelection none{u"abc", 1, 1};
    EXPECT_FALSE(Component::nudgeSelection(none, u'p', {1, 0}));
    EXPECT_EQ(none.text, u"abc");
}

TEST(TextSettingTags, FindsTagsAndTheFieldUnderTheCaret)
{
    // Here end is the index of ">" itself, not one past it. Fields count from 0, and the first
    // begins after the kind character.
    struct Case {
        std::u16string text;
        int32_t caret;
        int32_t start, end; // -1: no tag
        int32_t field;
        std::u16string fieldText;
    };
    // In the first row the comma is at 8 and ">" at 15, so caret 10 lies in field 1, which spans 9
    // to 15 without the ">". A caret directly before ">" still belongs to the last field.
    const Case cases[] = {
        {u"<#ff0000,000000>", 10, 0, 15, 1, u"000000"},
        {u"<#ff0000,000000>", 3, 0, 15, 0, u"ff0000"},
        {u"x<#ff0000,000000,1>y", 18, 1, 18, 2, u"1"},
        {u"<s24,Noto Sans>", 7, 0, 14, 1, u"Noto Sans"},
        {u"<@>", 2, 0, 2, 0, u""},
        {u"<#ff0000\n>", 3, -1, -1, 0, u""},   // a line break ends the search
        {u"ab<#f>cd", 7, -1, -1, 0, u""},      // after the tag
        {u"<#f><s1>", 4, 4, 7, 0, u"1"},       // "<" at the position starts the tag there
        {u"<p+1,+0>", 7, 0, 7, 1, u"+0"},      // just before ">"
        {u"<>", 1, -1, -1, 0, u""},            // no kind character
        {u"abc", 3, -1, -1, 0, u""},           // the end of the text
    };
    for (const auto& c : cases) {
        const Component::TagSpan tag = Component::findTag(c.text, c.caret);
        const std::string label = System::WideToUtf8(c.text) + " @" + std::to_string(c.caret);
        EXPECT_EQ(tag.start, c.start) << label;
        EXPECT_EQ(tag.end, c.end) << label;
        // A missing tag has -1 for both ends, which is no position in the text, so fieldAt is
        // asked only about found tags.
        if (!tag.found())
            continue;
        const Component::TagField f = Component::fieldAt(c.text, tag, c.caret);
        EXPECT_EQ(f.index, c.field) << label;
        EXPECT_EQ(System::WideToUtf8(c.text.substr(size_t(f.start), size_t(f.end - f.start))),
            System::WideToUtf8(c.fieldText))
            << label;
    }
    // The whole string has to be one tag of a known kind: an unknown letter, text in front or a
    // line break inside each rule it out.
    EXPECT_TRUE(Component::isWholeTag(u"<#ff0000>"));
    EXPECT_TRUE(Component::isWholeTag(u"<?mes(1)?>"));
    EXPECT_FALSE(Component::isWholeTag(u"<x1>"));
    EXPECT_FALSE(Component::isWholeTag(u"a<#f>"));
    EXPECT_FALSE(Component::isWholeTag(u"<#f\n>"));
    // Channels are rounded, not cut: 0.5 * 255 = 127.5 becomes 80 hex and 0.25 * 255 = 63.75
    // becomes 40. Values outside 0..1 are clamped first.
    EXPECT_EQ(Component::colourHex(1.0f, 0.5f, 0.0f), u"ff8000");
    EXPECT_EQ(Component::colourHex(2.0f, -1.0f, 0.25f), u"ff0040");
}

TEST(TextSettingTags, WordListLines)
{
    using Component::WordEntry;
    struct Case {
        std::string line;
        std::vector<WordEntry> expected;
    };
    // The first bar makes a line an entry, even with nothing after it; parts beyond the third are
    // dropped. A backslash followed by n in the file becomes a line break, and a leading byte
    // order mark does not end up in the name.
    const Case cases[] = {
        {"red|<#ff0000>|<#>", {{u"red", u"<#ff0000>", u"<#>"}}},
        {"two|a", {{u"two", u"a", u""}}},
        {"four|a|b|c", {{u"four", u"a", u"b"}}},
        {"no bar", {}},
        {";comment|a|b", {}},
        {"", {}},
        {"br|x\\ny|z\\n", {{u"br", u"x\ny", u"z\n"}}},
        {"crlf|a|b\r", {{u"crlf", u"a", u"b"}}},
        {"empty||", {{u"empty", u"", u""}}},
        {"\xEF\xBB\xBF赤|<#ff0000>", {{u"赤", u"<#ff0000>", u""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Component::parseWordList(c.line), c.expected) << c.line;
    // Lines in file order, whatever their ends.
    const auto list = Component::parseWordList("a|1\r\n\r\n;x|y\nb|2\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, u"a");
    EXPECT_EQ(list[1].name, u"b");
}

class DroppedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place and needs a writable buffer; folder copies the
        // resulting path before pattern goes away.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-drop-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::u16string write(const char* name, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned. Binary mode keeps the line ends as given.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return System::Utf8ToWide((folder / name).string());
    }
    std::filesystem::path folder;
};

TEST_F(DroppedText, ReadsUtf8ElseCp932AndRefusesWhatItCannotRead)
{
    std::u16string text;
    ASSERT_TRUE(Component::readDroppedText(write("u.txt", "\xEF\xBB\xBF日本語\r\nabc\r"), text));
    // The byte order mark is gone, and both CR LF and a lone CR have become one line feed.
    EXPECT_EQ(text, u"日本語\nabc\n");
    // 日本 in CP932.
    ASSERT_TRUE(Component::readDroppedText(write("s.txt", "\x93\xfa\x96\x7b"), text));
    // 0x93 cannot begin a UTF-8 character, so these bytes are read as CP932.
    EXPECT_EQ(text, u"日本");

    // A marker for the refused reads below: each must leave the caller's text untouched, which is
    // checked once after the last of them.
    text = u"kept";
    EXPECT_FALSE(Component::readDroppedText(System::Utf8ToWide((folder / "missing.txt").string()), text));
    std::filesystem::create_directory(folder / "dir.txt");
    EXPECT_FALSE(Component::readDroppedText(System::Utf8ToWide((folder / "dir.txt").string()), text));
    // One byte over the limit is refused by its size, before anything is read (sparse file).
    const auto big = folder / "big.txt";
    std::ofstream(big, std::ios::binary).put('a');
    // Growing the file fills it with zero bytes, so one "a" is its only text at either size.
    std::filesystem::resize_file(big, Component::kDroppedTextLimit + 1);
    EXPECT_FALSE(Component::readDroppedText(System::Utf8ToWide(big.string()), text));
    EXPECT_EQ(text, u"kept");
    // Exactly at the limit is read, up to the first NUL as every text file is.
    std::filesystem::resize_file(big, Component::kDroppedTextLimit);
    EXPECT_TRUE(Component::readDroppedText(System::Utf8ToWide(big.string()), text));
    EXPECT_EQ(text, u"a");
}

} // namespace
