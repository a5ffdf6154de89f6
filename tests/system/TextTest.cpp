/*
 * Checks the text helpers and the curve functions, mostly with tables of inputs and exact results.
 * A rule that runs through the text cases is that broken or overlong input gives a usable text
 * rather than an error: bad sequences become U+FFFD, and cuts fall between characters. The tests
 * share no state, so a case can be added to one table without touching the others.
 */
#include "system/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using System::Utf8ToWide;
using System::WideToUtf8;

// A sequence that starts well but is cut short counts as one error, while a byte that cannot stand
// where it is counts by itself. So E3 81 gives one U+FFFD, but C0 80 gives two, because C0 can
// start nothing.
TEST(TextEncoding, Utf8ToWideReplacesEachBrokenSequenceOnce)
{
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    // The literal before "A" is split because a hex escape would take the letter as another digit.
    // The text with a NUL inside is built with an explicit length, as it would otherwise end at
    // the NUL.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9\xE3\x81\x82", u"\u00E9\u3042"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xFF", u"\uFFFD"},
        {"a\xE3\x81", u"a\uFFFD"},          // cut by the end
        {"\xE3\x81" "A", u"\uFFFD" "A"},    // cut by an ASCII byte
        {"\xC0\x80", u"\uFFFD\uFFFD"},      // overlong NUL
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
        // Broken input comes back as the bytes of U+FFFD and so differs from the original. The
        // round trip therefore agrees exactly when the text is valid.
        EXPECT_EQ(System::isValidUtf8(c.utf8), WideToUtf8(c.wide) == c.utf8) << c.utf8;
    }
}

TEST(TextEncoding, WideToUtf8ReplacesUnpairedSurrogates)
{
    EXPECT_EQ(WideToUtf8(u"\u00E9\u3042\U0001F600"), "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    // The lone surrogate is built from its number since a string literal may not name one. It
    // becomes EF BF BD, the UTF-8 form of U+FFFD, and its neighbour is kept.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideToUtf8(u"x" + std::u16string(1, char16_t(0xDC00))), "x\xEF\xBF\xBD");
    // The "Ansi" form also gives UTF-8 here, not a legacy code page.
    EXPECT_EQ(System::WideToAnsi(u"\u3042"), "\xE3\x81\x82");

    // The forms that fill a given target replace its old content.
    std::string narrow = "old";
    WideToUtf8(narrow, u"");
    EXPECT_EQ(narrow, "");
    std::u16string wide = u"old";
    Utf8ToWide(wide, "new");
    EXPECT_EQ(wide, u"new");
}

TEST(TextEncoding, LegacyTextIsDecodedFromCp932)
{
    // Mixes two-byte characters, one of them with the ASCII letter A (41) as its second byte, a
    // single-byte half-width katakana (B1) and the circled digit one (87 40). The byte 5C must
    // stay a backslash and not turn into a yen sign.
    EXPECT_EQ(System::legacyToWide("\x82\xA0\x83\x41 \xB1\x87\x40\x5C"), u"\u3042\u30A2 \uFF71\u2460\\");
    EXPECT_EQ(System::legacyToUtf8("\x82\xA0"), "\xE3\x81\x82");
    // A lead byte with nothing after it is replaced like broken UTF-8.
    EXPECT_EQ(System::legacyToWide("a\x82"), u"a\uFFFD");
    EXPECT_EQ(System::legacyToWide(""), u"");
}

// The number of pieces is the number of separators plus one, so "1,,2," gives four and an empty
// text gives one empty piece, never an empty list.
TEST(TextSplit, PiecesKeepEmptyTexts)
{
    EXPECT_EQ(System::splitComma("1,,2,"), (std::vector<std::string>{"1", "", "2", ""}));
    EXPECT_EQ(System::splitComma(""), (std::vector<std::string>{""}));
    EXPECT_EQ(System::splitText("a;b", ';'), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(System::splitTextWide(u"\u3042|", u'|'), (std::vector<std::u16string>{u"\u3042", u""}));
    EXPECT_EQ(System::splitTextWide(u"", u'|'), (std::vector<std::u16string>{u""}));
}

// The given first text starts the result, and each element adds a separator and itself. Empty
// elements still add their separator, and an empty list leaves the first text alone.
TEST(TextSplit, JoinPutsTheSeparatorBeforeEveryElement)
{
    std::vector<std::u16string> rest{u"b", u"", u"c"};
    EXPECT_EQ(System::joinText(rest, u"a", u','), u"a,b,,c");
    EXPECT_EQ(System::joinText(std::vector<std::u16string>{}, u"a", u','), u"a");
}

// Only the plain space at either end is removed; tabs, the ideographic space and spaces inside the
// text stay.
TEST(TextTrim, TrimSpaceRemovesOnlySpaces)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"  a b  ", u"a b"}, {u"\ta\t", u"\ta\t"}, {u"   ", u""}, {u"", u""}, {u"\u3000a", u"\u3000a"}};
    for (const auto& [input, expected] : cases) {
        std::u16string text = input;
        System::trimSpace(text);
        EXPECT_EQ(text, expected);
    }
}

// Trailing zeros go only behind a decimal point, and the point goes when nothing follows it. "100"
// is therefore left alone, ".000" becomes empty and "-0.000000" keeps its sign.
TEST(TextTrim, TrimNumberText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"10.000", "10"}, {"1.250", "1.25"}, {".000", ""}, {"100", "100"}, {"-0.000000", "-0"}, {"", ""}};
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        System::trimNumberText(text);
        EXPECT_EQ(text, expected) << input;
    }
}

// Six decimals, then trimmed as above: 1.23456789 rounds to 1.234568, and -2.5e-7 becomes
// -0.000000 and then "-0". Large values are written out without an exponent.
TEST(TextNumber, FormatNumber)
{
    const std::pair<double, std::u16string> cases[] = {{1.5, u"1.5"}, {2.0, u"2"}, {0.125, u"0.125"},
        {-0.0, u"-0"}, {100, u"100"}, {1.23456789, u"1.234568"}, {-2.5e-7, u"-0"}, {1e20, u"100000000000000000000"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(System::formatNumber(value), expected) << value;
}

TEST(TextNumber, FormatTimeAndTimeCode)
{
    // 3725.456 seconds are 1 hour, 2 minutes and 5.456 seconds. Fractions are cut, not rounded,
    // which gives .45 here and keeps 59.999 at 59 below.
    EXPECT_EQ(System::formatTimeCode(-3725.456), u"-01:02:05.45");
    // Hours do not wrap after a day, and they take more digits when needed.
    EXPECT_EQ(System::formatTime(90000), u"25:00:00");
    EXPECT_EQ(System::formatTime(3600.0 * 1000), u"1000:00:00");
    EXPECT_EQ(System::formatTime(59.999), u"00:00:59");
    EXPECT_EQ(System::formatTimeCode(0), u"00:00:00.00");
    // The sign comes from the value and not from the parts shown, so it remains even when all of
    // them are zero.
    EXPECT_EQ(System::formatTime(-0.5), u"-00:00:00");
    // Values no clock can show give a text, not undefined arithmetic.
    EXPECT_EQ(System::formatTime(std::nan("")), u"00:00:00");
    EXPECT_FALSE(System::formatTimeCode(1e300).empty());
}

// The limit is 1023 units of the result: UTF-16 units for formatText and bytes for formatNarrow.
// The same input can therefore be cut at different characters.
TEST(TextFormat, FormattedTextsAreCutWithoutSplittingCharacters)
{
    EXPECT_EQ(System::formatText("%s=%d", "\xE3\x81\x82", 5), u"\u3042=5");
    EXPECT_EQ(System::formatNarrow("%s/%03d", "x", 7), "x/007");

    const std::string ascii(2000, 'a');
    EXPECT_EQ(System::formatText("%s", ascii.c_str()), std::u16string(1023, u'a'));
    EXPECT_EQ(System::formatNarrow("%s", ascii.c_str()), std::string(1023, 'a'));

    std::string kana;
    for (int i = 0; i < 1500; ++i)
        kana += "\xE3\x81\x82";
    // 1500 characters of one unit each are cut to 1023, although their UTF-8 form is far longer.
    // In the narrow form 1023 bytes hold exactly 341 of these three-byte characters, so no byte is
    // given up.
    EXPECT_EQ(System::formatText("%s", kana.c_str()), std::u16string(1023, u'\u3042'));
    std::string narrow = System::formatNarrow("%s", kana.c_str());
    EXPECT_EQ(narrow.size(), 1023u);
    EXPECT_TRUE(System::isValidUtf8(narrow));

    // A surrogate pair at the limit is dropped whole.
    std::string emoji = std::string(1022, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(System::formatText("%s", emoji.c_str()), std::u16string(1022, u'a'));
    EXPECT_EQ(System::formatNarrow("%s", emoji.c_str()), std::string(1022, 'a'));
}

// The cut moves back to the start of a character that does not fit whole: at 3 bytes "a" plus a
// three-byte character leaves just "a", at 4 both stay. A four-byte character cut at 3 leaves
// nothing.
TEST(TextFormat, CutUtf8)
{
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\xE3\x81\x82", 3, "a"},
        {"a\xE3\x81\x82", 4, "a\xE3\x81\x82"},
        {"\xF0\x9F\x98\x80", 3, ""},
        {"a\x80\x80\x80\x80\x80", 3, "a\x80\x80"}, // not UTF-8: cut where asked
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        System::cutUtf8(text, c.max);
        EXPECT_EQ(text, c.expected);
    }
}

// Digit runs compare as numbers, so "file 9" comes before "file 10". Case, character width and the
// two kana scripts make no difference, and symbols are skipped. A result of 0 therefore does not
// mean that the texts are identical.
TEST(TextCompare, NamesSortAsUsersExpect)
{
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"a2", u"A10", -1},
        {u"A10", u"a2", 1},
        {u"file 9.png", u"file 10.png", -1},
        {u"abc", u"ABC", 0},
        {u"\uFF21\uFF22\uFF23", u"abc", 0},          // full-width letters
        {u"\u30AB\u30BF\u30AB\u30CA", u"\u304B\u305F\u304B\u306A", 0}, // katakana against hiragana
        {u"\uFF76\uFF80\uFF76\uFF85", u"\u304B\u305F\u304B\u306A", 0}, // half-width katakana
        {u"\uFF11\uFF10", u"9", 1},                   // full-width digits are numbers too
        {u"a-b", u"a_b", 0},                          // symbols ignored
        {u"apple", u"banana", -1},
        {u"", u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(System::compareName(c.a, c.b), c.expected) << WideToUtf8(c.a) << " / " << WideToUtf8(c.b);
}

TEST(TextPlaceholder, BracedNamesAreReplacedOnce)
{
    std::vector<std::u16string> asked;
    // Records every name it is asked for, so the cases also check the order and number of the
    // calls. The name "a" gives a text that is itself a placeholder, which would show up as a
    // further call for "b" if results were expanded again.
    auto lookup = [&](const std::u16string& name) {
        asked.push_back(name);
        if (name == u"a")
            return std::u16string(u"{b}");
        return u"<" + name + u">";
    };
    struct Case {
        std::u16string text, expected;
        std::vector<std::u16string> asked;
    };
    // A name is the shortest run of at least one character up to a closing brace, with no line end
    // in it. That is why "{}" is left as text while "{}}" asks for the name "}", and "{{x}" asks
    // for "{x". A repeated name is looked up each time.
    const Case cases[] = {
        {u"{x}{y}", u"<x><y>", {u"x", u"y"}},
        {u"{x} {x}", u"<x> <x>", {u"x", u"x"}},
        {u"{a}", u"{b}", {u"a"}},                     // produced text is not expanded
        {u"{a} {b}", u"{b} <b>", {u"a", u"b"}},       // not even when the same name follows
        {u"{} {", u"{} {", {}},
        {u"{{x}", u"<{x>", {u"{x"}},
        {u"{}}", u"<}>", {u"}"}},
        {u"{x\ny} {z}", u"{x\ny} <z>", {u"z"}},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(System::expandBracePlaceholders(c.text, lookup), c.expected) << WideToUtf8(c.text);
        EXPECT_EQ(asked, c.asked) << WideToUtf8(c.text);
    }
}

TEST(TextFind, FindFirst)
{
    int a = 1, b = 2, c = 2;
    std::vector<int*> list{&a, &b, &c};
    // Two elements hold 2; comparing addresses shows that the earlier one is returned. A search
    // without a match gives null.
    EXPECT_EQ(System::findFirst(list, [](int* p) { return *p == 2; }), &b);
    EXPECT_EQ(System::findFirst(list, [](int* p) { return *p == 3; }), nullptr);
}

// solveBezier takes four control values, a target and a tolerance, and returns the t at which the
// curve has the target's value. With the evenly spaced 10, 20, 30, 40 that is (17.5 - 10) / 30, or
// 0.25.
TEST(Curve, SolveBezier)
{
    using System::Curve::solveBezier;
    // A straight line: t is the target itself.
    EXPECT_EQ(solveBezier(10, 20, 30, 40, 17.5, 1e-6), 0.25);
    // On a flat curve every t fits, and the middle is returned.
    EXPECT_EQ(solveBezier(5, 5, 5, 5, 5, 1e-6), 0.5);
    EXPECT_EQ(solveBezier(5, 6, 7, 4, 5, 1e-6), 0.5);
    // Targets outside the span are held at its ends.
    EXPECT_EQ(solveBezier(0, 0.3, 0.6, 1, 2, 1e-6), 1.0);
    // An eased curve: x(t) reaches the target within the tolerance.
    for (double x : {0.1, 0.5, 0.9}) {
        double t = solveBezier(0, 0.42, 0.58, 1, x, 1e-6);
        double s = 1 - t;
        // Evaluates the curve again at the found t. The first control value is 0, so its term is
        // left out; the last is 1, which leaves t cubed.
        EXPECT_NEAR(3 * 0.42 * t * s * s + 3 * 0.58 * t * t * s + t * t * t, x, 1e-6);
    }
}

TEST(Curve, InterpolateSplineAndSmoothControl)
{
    using System::Curve::Point3;
    // Compares exactly, without a tolerance: at its two ends the spline must return the given
    // points themselves.
    auto same = [](const Point3& p, const Point3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    const Point3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 0, 0}, p3{3, 0, 0};
    // The curve runs from the second point to the third; the outer two only shape it. The evenly
    // spaced points give the middle, 1.5, at t = 0.5.
    EXPECT_TRUE(same(System::Curve::interpolateSpline(0, p0, p1, p2, p3), p1));
    EXPECT_TRUE(same(System::Curve::interpolateSpline(1, p0, p1, p2, p3), p2));
    EXPECT_DOUBLE_EQ(System::Curve::interpolateSpline(0.5, p0, p1, p2, p3).x, 1.5);
    // Start and end in one place: the start, whatever the neighbours.
    EXPECT_TRUE(same(System::Curve::interpolateSpline(0.5, p0, p1, p1, p1), p1));
    // Repeated neighbours (the first and last segment) stay finite.
    Point3 edge = System::Curve::interpolateSpline(0.5, p1, p1, Point3{1, 2, 0}, Point3{1, 2, 0});
    EXPECT_DOUBLE_EQ(edge.y, 1.0);

    // Both triples are evenly spaced, but only the large one moves: 0.5 * 20 * 200 / 600 adds
    // about 3.33 to the 10.
    EXPECT_EQ(System::Curve::smoothControl(0, 0.2, 0.4), 0.2);
    EXPECT_DOUBLE_EQ(System::Curve::smoothControl(0, 10, 20), 10 + 0.5 * 20 * 200 / 600);
}

} // namespace
