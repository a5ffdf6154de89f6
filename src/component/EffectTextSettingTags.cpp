/*
 * Edits tagged text as plain strings and positions, and turns file bytes into such text. findTag
 * is the base: it scans outward from a position to the enclosing brackets, and field lookup and
 * nudging work on the span it gives. nudgeSelection puts a tag on both sides of a selection and
 * lets adjustTagField rewrite their numbers, carrying each length change into the selection. Word
 * lists and dropped files share one size limit and both lose a byte order mark first.
 */
#include "component/EffectTextSettingTags.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "control/EditControl.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Component {

namespace {

// A byte order mark some editors write is no part of the text.
std::string_view withoutBom(std::string_view bytes)
{
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

// Only isWholeTag consults this list. findTag leaves the kind unchecked, and the functions here
// that search by kind compare it themselves.
constexpr std::u16string_view kTagKinds = u"#@srwcp?";

bool isControl(char16_t c) { return c < 32; }

// "+12" or "-3" exactly; anything else is no signed number.
bool readSigned(std::u16string_view field, int64_t& value)
{
    // At most 17 digits pass, so the value, and a 32-bit change added to it later, fit in 64 bits.
    if (field.size() < 2 || (field[0] != u'+' && field[0] != u'-') || field.size() > 18)
        return false;
    int64_t v = 0;
    for (char16_t c : field.substr(1)) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    value = field[0] == u'-' ? -v : v;
    return true;
}

std::u16string writeSigned(int64_t value)
{
    // Zero comes out as "+0", so a field nudged back to nothing keeps the sign that readSigned
    // demands.
    std::u16string digits = System::Utf8ToWide(std::to_string(value < 0 ? -value : value));
    return (value < 0 ? u"-" : u"+") + digits;
}

// Whether a tag of the kind ends just before position p.
bool tagEndsBefore(std::u16string_view text, int32_t p, char16_t kind)
{
    if (p <= 0 || text[size_t(p) - 1] != u'>')
        return false;
    // The kind has to match: an "s" tag standing here does not serve a "p" nudge, which then gets
    // a tag of its own.
    const TagSpan t = findTag(text, p - 1);
    return t.found() && t.end == p - 1 && t.kind(text) == kind;
}

bool tagStartsAt(std::u16string_view text, int32_t p, char16_t kind)
{
    if (p >= int32_t(text.size()) || text[size_t(p)] != u'<')
        return false;
    const TagSpan t = findTag(text, p);
    return t.found() && t.start == p && t.kind(text) == kind;
}

std::u16string lineBreaks(std::u16string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // A backslash before any other character, or at the very end, is kept as it is.
        if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

} // namespace

// Scans back to "<" and forward to ">", where q may be either bracket itself. In "ab<p+1,+2>" q =
// 5 gives {2, 9}. In "<s+1>ab<s-1>" q = 5 meets the ">" at 4 first, so text between two tags is in
// none. A line break is a control character, so no tag spans lines.
TagSpan findTag(std::u16string_view text, int32_t q)
{
    const int32_t length = int32_t(text.size());
    if (q < 0 || q >= length)
        return {};
    int32_t start = q;
    for (;; --start) {
        if (start < 0)
            return {};
        const char16_t c = text[size_t(start)];
        if (isControl(c))
            return {};
        if (c == u'<' || (c == u'>' && start != q))
            break;
    }
    int32_t end = q;
    for (;; ++end) {
        if (end >= length)
            return {};
        const char16_t c = text[size_t(end)];
        if (isControl(c))
            return {};
        if (c == u'>' || (c == u'<' && end != q))
            break;
    }
    // A kind character must stand between "<" and ">".
    if (text[size_t(start)] != u'<' || text[size_t(end)] != u'>' || end - start < 2)
        return {};
    return {start, end};
}

// A result of 0 does not mean the text is untouched: "+3" to "+5" keeps its length, while "+9" to
// "+10" gives 1. Callers add the result to positions behind the field.
int32_t adjustTagField(std::u16string& text, char16_t kind, int32_t field, int32_t delta, int32_t q)
{
    const TagSpan tag = findTag(text, q);
    if (!tag.found() || tag.kind(text) != kind)
        return 0;
    int32_t first = tag.start + 2;
    for (int32_t n = 0; n < field; ++n) {
        const size_t comma = text.find(u',', size_t(first));
        // A comma beyond the ">" belongs to the text after the tag, so the tag has too few fields.
        if (comma == std::u16string::npos || int32_t(comma) >= tag.end)
            return 0;
        first = int32_t(comma) + 1;
    }
    size_t last = text.find(u',', size_t(first));
    if (last == std::u16string::npos || int32_t(last) > tag.end)
        last = size_t(tag.end);
    int64_t value = 0;
    if (!readSigned(std::u16string_view(text).substr(size_t(first), last - size_t(first)), value))
        return 0;
    const std::u16string written = writeSigned(value + delta);
    const int32_t change = int32_t(written.size()) - int32_t(last - size_t(first));
    text.replace(size_t(first), last - size_t(first), written);
    return change;
}

// With "abc" selected, kind "p" and deltas {5, -2} the text becomes "<p+5,-2>abc<p-5,+2>" and the
// selection still covers "abc", now at 8 to 11. A second nudge finds both tags and only changes
// their numbers.
bool nudgeSelection(TextSelection& s, char16_t kind, const std::vector<int32_t>& deltas)
{
    if (s.selStart >= s.selEnd)
        return false;
    const std::u16string blank = kind == u'p' ? u"<p+0,+0>" : std::u16string(u"<") + kind + u"+0>";
    if (!tagEndsBefore(s.text, s.selStart, kind)) {
        s.text.insert(size_t(s.selStart), blank);
        s.selStart += int32_t(blank.size());
        s.selEnd += int32_t(blank.size());
    }
    if (!tagStartsAt(s.text, s.selEnd, kind))
        s.text.insert(size_t(s.selEnd), blank);
    for (size_t n = 0; n < deltas.size(); ++n) {
        // Position selStart - 1 is the ">" of the leading tag. It is recomputed for each field
        // because the previous one may have changed the tag's length.
        const int32_t change = adjustTagField(s.text, kind, int32_t(n), deltas[n], s.selStart - 1);
        s.selStart += change;
        s.selEnd += change;
    }
    // These edits lie behind the selection, so their length changes are dropped and selEnd stays
    // on the "<".
    for (size_t n = 0; n < deltas.size(); ++n)
        adjustTagField(s.text, kind, int32_t(n), -deltas[n], s.selEnd);
    return true;
}

TagField fieldAt(std::u16string_view text, const TagSpan& tag, int32_t caret)
{
    const int32_t first = tag.start + 2;
    // A caret outside the parameters counts for the nearest field. In "<p+1,+2>" caret 4, before
    // the comma, gives field 0 from 2 to 4; caret 5 gives field 1 from 5 to 7.
    const int32_t at = std::clamp(caret, first, tag.end);
    TagField f{first, tag.end, 0};
    for (int32_t i = first; i < at; ++i)
        if (text[size_t(i)] == u',') {
            ++f.index;
            f.start = i + 1;
        }
    for (int32_t i = at; i < tag.end; ++i)
        if (text[size_t(i)] == u',') {
            f.end = i;
            break;
        }
    return f;
}

bool isWholeTag(std::u16string_view text)
{
    if (text.size() < 3 || text.front() != u'<' || text.back() != u'>')
        return false;
    if (kTagKinds.find(text[1]) == std::u16string_view::npos)
        return false;
    // One line: the tag's parameters hold no line break.
    return std::none_of(text.begin(), text.end(), [](char16_t c) { return c == u'\n' || c == u'\r'; });
}

std::vector<WordEntry> parseWordList(std::string_view bytes)
{
    std::vector<WordEntry> list;
    for (std::string_view line : System::splitText(withoutBom(bytes), '\n')) {
        // Files with "\r\n" line ends leave a "\r" here, which would otherwise end up in the last
        // field.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        const std::vector<std::string> parts = System::splitText(line, '|');
        // A line needs a name and a text; the third part is optional and further ones are ignored.
        if (parts.size() < 2)
            continue;
        WordEntry e;
        e.name = System::Utf8ToWide(parts[0]);
        e.text = lineBreaks(System::Utf8ToWide(parts[1]));
        if (parts.size() > 2)
            e.after = lineBreaks(System::Utf8ToWide(parts[2]));
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<WordEntry> loadWordList()
{
    std::u16string path = System::FileName::expand(u"%Default%/default.word");
    // The installation's list is used only when no regular file stands at the first path.
    if (!System::File::isRegularFile(path))
        path = System::FileName::expand(u"%AppInstall%/assets/default.word");
    std::string bytes;
    // A phrase list is small; a huge file is no word list.
    if (!System::File::readBytes(path, bytes, kDroppedTextLimit))
        return {};
    return parseWordList(bytes);
}

std::u16string colourHex(float r, float g, float b)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (float v : {r, g, b}) {
        // Rounding comes before clamping: 0.5 gives 127.5, then 128, written "80", and 1.2 gives
        // 306, cut to 255, written "ff".
        const long byte = std::clamp(std::lround(v * 255.0f), 0L, 255L);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// On failure the caller's text is left as it was.
bool readDroppedText(const std::u16string& path, std::u16string& text)
{
    std::string bytes;
    if (!System::File::readBytes(path, bytes, kDroppedTextLimit))
        return false;
    std::string_view body = withoutBom(bytes);
    // A text ends at its first NUL, as every text file of the program does.
    body = body.substr(0, body.find('\0'));
    // The editor keeps one "\n" per line break, so the caret lands right behind the text.
    text = Control::singleLineBreaks(System::isValidUtf8(body) ? System::Utf8ToWide(body) : System::legacyToWide(body));
    return true;
}

} // namespace Component
