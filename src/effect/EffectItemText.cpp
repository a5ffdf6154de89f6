/*
 * Keeps a text either as a whole value or as a difference record, told apart by the two lengths:
 * both 0 means whole. reduceToDifference turns an old and a new text into a pair of records, and
 * copyFrom puts a record's middle part back into an item that holds the full text. escape and
 * unescape carry the text through toString and fromString.
 */
#include "effect/EffectItemText.h"

#include <algorithm>

#include "effect/HexText.h"
#include "system/Text.h"

namespace Effect {

EffectItemText::EffectItemText(ItemList* owner, std::u16string name, std::u16string text)
    : EffectItem(owner, kItemText, std::move(name)), text(std::move(text))
{
}

void EffectItemText::copyFrom(const EffectItem& other)
{
    const auto& source = same<EffectItemText>(other);
    if (source.prefixLength == 0 && source.suffixLength == 0) {
        text = source.text;
        return;
    }
    // A difference record: rebuild around the middle part from this item's own text.
    const size_t prefix = std::min<size_t>(source.prefixLength, text.size());
    // Measured after the prefix is taken, so the two never overlap when this text is shorter than
    // expected. With text "abcd" and a record of prefix 2, middle "X" and suffix 1, the result is
    // "ab" + "X" + "d".
    const size_t suffix = std::min<size_t>(source.suffixLength, text.size() - prefix);
    std::u16string rebuilt = text.substr(0, prefix);
    rebuilt += source.text;
    rebuilt += text.substr(text.size() - suffix);
    text = std::move(rebuilt);
}

bool EffectItemText::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemText>(other);
    return text == o.text && prefixLength == o.prefixLength && suffixLength == o.suffixLength;
}

std::unique_ptr<EffectItem> EffectItemText::clone() const
{
    auto copy = std::make_unique<EffectItemText>(nullptr, name, text);
    copy->notify = notify;
    copy->prefixLength = prefixLength;
    copy->suffixLength = suffixLength;
    return copy;
}

std::u16string EffectItemText::escape(std::u16string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    // CR LF, a lone CR and a lone LF each become one escaped break, so a text read back holds only
    // LF.
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c == u'\\') {
            out += u"\\\\";
        } else if (c == u'\r') {
            out += u"\\n";
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string EffectItemText::unescape(std::u16string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        // Pairs are consumed from the left: two backslashes and an n give a backslash and the
        // letter n, not a break. A backslash before another character, or at the end, is kept.
        if (c == u'\\' && i + 1 < in.size() && (in[i + 1] == u'\\' || in[i + 1] == u'n')) {
            out += in[i + 1] == u'n' ? u'\n' : u'\\';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EffectItemText::toString() const
{
    return System::WideToUtf8(escape(text));
}

void EffectItemText::fromString(std::string_view utf8)
{
    text = unescape(System::Utf8ToWide(utf8));
    prefixLength = suffixLength = 0;
}

void EffectItemText::fromPloString(std::string_view value, std::u16string_view key, std::u16string_view effectName,
    bool converted)
{
    if (key != u"text") {
        EffectItem::fromPloString(value, key, effectName, converted);
        return;
    }
    std::u16string decoded;
    for (size_t i = 0; i + 4 <= value.size(); i += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = HexText::digit(value[i + k]);
        if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0)
            break;
        // The first pair of digits is the low byte: "4230" gives 0x42 | 0x30 << 8 = 0x3042.
        const char16_t unit = static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
        decoded += unit;
    }
    // Legacy files pad the text with zero units; the text ends at the first one.
    const size_t zero = decoded.find(u'\0');
    if (zero != std::u16string::npos)
        decoded.resize(zero);
    text = std::move(decoded);
    prefixLength = suffixLength = 0;
}

void EffectItemText::reduceToDifference(EffectItemText& before, EffectItemText& after)
{
    const std::u16string& a = before.text;
    const std::u16string& b = after.text;
    if (a == b)
        return;
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    // Stops at the prefix so that no character is counted twice: from "aa" to "aaa" the prefix is
    // 2, leaving suffix 0, an empty old part and "a" as the new one.
    size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
        && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    before.text = a.substr(prefix, a.size() - prefix - suffix);
    after.text = b.substr(prefix, b.size() - prefix - suffix);
    before.prefixLength = after.prefixLength = static_cast<int32_t>(prefix);
    before.suffixLength = after.suffixLength = static_cast<int32_t>(suffix);
}

} // namespace Effect
