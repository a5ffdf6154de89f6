#include "system/Text.h"

#include "platform/os/CodePage.h"
#include "platform/os/NameCompare.h"

#include <algorithm>
#include <cstdio>

namespace System {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kTextLimit = 1023;

// Decodes one UTF-8 character at text[pos]. Returns the code point (or -1 for an invalid
// sequence) and advances pos: past the character, or past the longest valid prefix of a
// broken sequence (at least one byte), so that every broken sequence yields one U+FFFD.
int32_t decodeUtf8(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos++);
    if (lead < 0x80)
        return lead;
    size_t length;
    int32_t code;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return -1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (pos >= text.size())
            return -1;
        unsigned char c = byte(pos);
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (c & 0x3F);
        ++pos;
    }
    return code;
}

void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// What of the formatted text fits into buffer; nothing when the format fails.
std::string_view printInto(char* buffer, size_t size, const char* format, va_list args)
{
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0)
        return {};
    return std::string_view(buffer, std::min<size_t>(n, size - 1));
}

template <class Container, class Separator>
std::vector<Container> splitAt(std::basic_string_view<typename Container::value_type> text, Separator separator)
{
    std::vector<Container> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == text.npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

void Utf8ToWide(std::u16string& out, std::string_view utf8)
{
    out.clear();
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        int32_t code = decodeUtf8(utf8, pos);
        if (code < 0) {
            out += kReplacement;
        } else if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (code >> 10));
            out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        }
    }
}

std::u16string Utf8ToWide(std::string_view utf8)
{
    std::u16string out;
    Utf8ToWide(out, utf8);
    return out;
}

void WideToUtf8(std::string& out, std::u16string_view wide)
{
    out.clear();
    out.reserve(wide.size() + wide.size() / 2);
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
}

std::string WideToUtf8(std::u16string_view wide)
{
    std::string out;
    WideToUtf8(out, wide);
    return out;
}

void WideToAnsi(std::string& out, std::u16string_view wide)
{
    WideToUtf8(out, wide);
}

std::string WideToAnsi(std::u16string_view wide)
{
    return WideToUtf8(wide);
}

bool isValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size())
        if (decodeUtf8(bytes, pos) < 0)
            return false;
    return true;
}

std::u16string legacyToWide(std::string_view cp932)
{
    return Utf8ToWide(Platform::cp932ToUtf8(cp932));
}

std::string legacyToUtf8(std::string_view cp932)
{
    return Platform::cp932ToUtf8(cp932);
}

std::vector<std::string> splitComma(std::string_view text)
{
    return splitAt<std::string>(text, ',');
}

std::vector<std::string> splitText(std::string_view text, char separator)
{
    return splitAt<std::string>(text, separator);
}

std::vector<std::u16string> splitTextWide(std::u16string_view text, char16_t separator)
{
    return splitAt<std::u16string>(text, separator);
}

void trimSpace(std::u16string& text)
{
    size_t first = text.find_first_not_of(u' ');
    if (first == text.npos) {
        text.clear(); // a text of spaces only trims to nothing
        return;
    }
    size_t last = text.find_last_not_of(u' ');
    text = text.substr(first, last - first + 1);
}

void trimNumberText(std::string& text)
{
    if (text.find('.') == text.npos)
        return;
    size_t end = text.find_last_not_of('0');
    text.erase(end == text.npos ? 0 : end + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

size_t utf8CutSize(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Step back to the start of the character that crosses the cut, if one does; bytes
    // that are not UTF-8 are cut where asked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t cut = maxBytes;
    while (cut > 0 && maxBytes - cut < 3 && (byte(cut) & 0xC0) == 0x80)
        --cut;
    unsigned char lead = byte(cut);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return cut < maxBytes && cut + length > maxBytes ? cut : maxBytes;
}

void cutUtf8(std::string& text, size_t maxBytes)
{
    text.resize(utf8CutSize(text, maxBytes));
}

std::string formatNarrowV(const char* format, va_list args)
{
    // A few bytes past the limit show whether the cut falls inside a character.
    char buffer[kTextLimit + 5];
    std::string text(printInto(buffer, sizeof(buffer), format, args));
    cutUtf8(text, kTextLimit);
    return text;
}

std::string formatNarrow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatNarrowV(format, args);
    va_end(args);
    return text;
}

std::u16string formatTextV(const char* format, va_list args)
{
    // The limit counts UTF-16 units, which may take up to three bytes each in UTF-8.
    char buffer[kTextLimit * 3 + 4];
    std::u16string text = Utf8ToWide(printInto(buffer, sizeof(buffer), format, args));
    if (text.size() > kTextLimit) {
        size_t cut = kTextLimit;
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut; // keep surrogate pairs whole
        text.resize(cut);
    }
    return text;
}

std::u16string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = formatTextV(format, args);
    va_end(args);
    return text;
}

int compareName(std::u16string_view a, std::u16string_view b)
{
    return Platform::compareName(a, b);
}

std::u16string expandBracePlaceholders(const std::u16string& text,
    const std::function<std::u16string(const std::u16string&)>& callback)
{
    // One pass from left to right over the original text: each placeholder is replaced
    // where it stands, so a value that itself holds braces (a scene named "{CurrentFrame}")
    // is shown as it is and never expanded.
    std::u16string result;
    size_t copied = 0, pos = 0;
    for (;;) {
        size_t open = text.find(u'{', pos);
        if (open == text.npos)
            break;
        // "{}" is no placeholder; the name is at least one character, up to the next "}".
        size_t close = text.find(u'}', open + 2);
        if (open + 1 >= text.size() || close == text.npos)
            break;
        if (text.find_first_of(u"\n\r\u2028\u2029", open) < close) {
            pos = open + 1; // a name never spans lines
            continue;
        }
        result.append(text, copied, open - copied);
        result += callback(text.substr(open + 1, close - open - 1));
        copied = pos = close + 1;
    }
    result.append(text, copied);
    return result;
}

} // namespace System
