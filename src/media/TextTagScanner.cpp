#include "media/TextTagScanner.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Media {
namespace {

using Text = std::u16string_view;

bool isDigitOrPoint(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// True for an empty text, which is why isNumber tests for that separately while isStyleLetters
// accepts an empty field.
bool allOf(Text text, bool (*pred)(char16_t))
{
    for (char16_t c : text)
        if (!pred(c))
            return false;
    return true;
}

// [0-9.]+
bool isNumber(Text text) { return !text.empty() && allOf(text, isDigitOrPoint); }
// [+-]?[0-9.]+
bool isSignedNumber(Text text)
{
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        text.remove_prefix(1);
    return isNumber(text);
}
// [*]?[0-9.]+
bool isFactorNumber(Text text)
{
    if (!text.empty() && text[0] == u'*')
        text.remove_prefix(1);
    return isNumber(text);
}
bool isStyleLetters(Text text)
{
    return allOf(text, [](char16_t c) { return c == u'B' || c == u'I' || c == u'S'; });
}
bool isAny(Text) { return true; }

// The longest prefix made of one of the signs (when any) and then [0-9.]+.
size_t leadingNumber(Text text, Text signs)
{
    size_t i = 0;
    if (!text.empty() && signs.find(text[0]) != Text::npos)
        i = 1;
    size_t digits = i;
    while (digits < text.size() && isDigitOrPoint(text[digits]))
        ++digits;
    // A sign without digits counts as no number: "+12.5,A" gives 5, but "+,A" gives 0, and the
    // leftover "+" then makes assignFields refuse the tag.
    return digits > i ? digits : 0;
}

// Keeps empty fields: "a,,b" gives three and an empty text gives one, so the result has at least
// one element.
std::vector<Text> splitFields(Text text)
{
    std::vector<Text> fields;
    size_t from = 0;
    for (;;) {
        size_t comma = text.find(u',', from);
        fields.push_back(text.substr(from, comma == Text::npos ? Text::npos : comma - from));
        if (comma == Text::npos)
            return fields;
        from = comma + 1;
    }
}

using Pattern = bool (*)(Text);

// Comma fields after a leading group, given to the optional groups that follow it in
// order. Like a regular expression, an earlier group is preferred over a later one.
bool assignFields(Text rest, const std::vector<Pattern>& patterns, TextTag& tag, size_t firstGroup)
{
    if (rest.empty())
        return true;
    if (rest[0] != u',')
        return false;
    std::vector<Text> fields = splitFields(rest.substr(1));
    size_t n = fields.size(), m = patterns.size();
    if (n > m)
        return false;
    // Subsets of the groups, of size n, in preference order (include before skip).
    std::vector<size_t> chosen;
    // Tries to give the next field to this group and, if the rest then fails, skips the group. For
    // the "s" tag, "Arial,5" puts "Arial" in the first group; "5" is no style and lands in the
    // number group. Groups are written only once all fields have a place, so a failure leaves the
    // tag unchanged.
    auto search = [&](auto&& self, size_t group) -> bool {
        if (chosen.size() == n) {
            for (size_t k = 0; k < n; ++k)
                tag.groups[firstGroup + chosen[k]] = fields[k];
            return true;
        }
        // Stops early when fewer groups remain than fields still to place.
        if (group >= m || m - group < n - chosen.size())
            return false;
        if (patterns[group](fields[chosen.size()])) {
            chosen.push_back(group);
            if (self(self, group + 1))
                return true;
            chosen.pop_back();
        }
        return self(self, group + 1);
    };
    return search(search, 0);
}

std::optional<TextTag> scanBody(char16_t letter, Text rest)
{
    TextTag tag;
    tag.letter = letter;
    switch (letter) {
    case u'#': {
        std::vector<Text> fields = splitFields(rest);
        if (fields.size() > 2)
            return std::nullopt;
        for (size_t i = 0; i < fields.size(); ++i)
            tag.groups[i] = fields[i];
        return tag;
    }
    case u'@':
        tag.groups[0] = rest;
        return tag;
    case u's': {
        // The leading number is optional here: "s,Arial" leaves group 0 unset and goes straight to
        // the comma fields.
        size_t lead = leadingNumber(rest, u"*+-");
        if (lead > 0)
            tag.groups[0] = rest.substr(0, lead);
        if (!assignFields(rest.substr(lead), {isAny, isStyleLetters, isNumber}, tag, 1))
            return std::nullopt;
        return tag;
    }
    case u'p': {
        size_t lead = leadingNumber(rest, u"+-");
        if (lead > 0)
            tag.groups[0] = rest.substr(0, lead);
        if (!assignFields(rest.substr(lead), {isSignedNumber, isSignedNumber}, tag, 1))
            return std::nullopt;
        return tag;
    }
    case u'r':
        if (!rest.empty() && !isNumber(rest))
            return std::nullopt;
        if (!rest.empty())
            tag.groups[0] = rest;
        return tag;
    case u'w':
        // Unlike "c" and "r", a wait is refused without a number.
        if (!isFactorNumber(rest))
            return std::nullopt;
        tag.groups[0] = rest;
        return tag;
    case u'c':
        if (!rest.empty() && !isFactorNumber(rest))
            return std::nullopt;
        if (!rest.empty())
            tag.groups[0] = rest;
        return tag;
    default:
        return std::nullopt;
    }
}

// Reads the number at the start of the text and ignores what follows it, so "1.2.3" gives 1.2. A
// lone "." fails, although isNumber lets it through.
template <class T>
std::optional<T> toNumber(Text text)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    const char* begin = narrow.c_str();
    const char* end = begin + narrow.size();
    bool negative = false;
    // from_chars does not accept a leading "+", so the sign is taken off here and applied at the
    // end. A second sign is refused.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '-' || *begin == '+')
        return std::nullopt;
    T value{};
    auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    // Values out of range for T are reported by from_chars; the finite check also refuses "inf"
    // and "nan", which it can parse.
    if (result.ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<TextTag> TextTagScanner::scan(std::u16string_view text, size_t position)
{
    if (position >= text.size() || text[position] != u'<')
        return std::nullopt;
    // The limit counts from the "<", so an unclosed one costs a short search and not a walk
    // through the whole text.
    size_t limit = std::min(text.size(), position + kMaxTagLength);
    size_t close = Text::npos;
    for (size_t i = position + 1; i < limit; ++i) {
        if (text[i] == u'>') {
            close = i;
            break;
        }
    }
    // Every group stops at the first ">", so the tag can only end there.
    if (close == Text::npos || close == position + 1)
        return std::nullopt;
    // For "<s20>" at position 0, close is 4: the letter is "s", the body is "20" and the length is
    // 5, both brackets included.
    auto tag = scanBody(text[position + 1], text.substr(position + 2, close - position - 2));
    if (tag)
        tag->length = close - position + 1;
    return tag;
}

std::optional<float> TextTagScanner::toFloat(std::u16string_view text) { return toNumber<float>(text); }
std::optional<double> TextTagScanner::toDouble(std::u16string_view text) { return toNumber<double>(text); }

} // namespace Media
