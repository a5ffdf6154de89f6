#pragma once
// The text work behind the text window's editor commands, free of the editor itself: finding
// the tag around a position, nudging the signed numbers of a tag's fields, wrapping a
// selection between a pair of position or size tags, the field under the caret, the word
// list file, and reading a dropped text file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Component {

// A tag "<" kind parameters ">": start is the "<", end the ">".
struct TagSpan {
    int32_t start = -1, end = -1;
    bool found() const { return start >= 0; }
    char16_t kind(std::u16string_view text) const { return text[size_t(start) + 1]; }
};

// The tag around position q; not found when a control character or the text's end comes first.
TagSpan findTag(std::u16string_view text, int32_t q);

// In the tag around q of kind k, field n (parameters split at commas) changes by d when it is
// a signed decimal ("+3", "-12"); anything else stays. Returns the change of the text length.
int32_t adjustTagField(std::u16string& text, char16_t kind, int32_t field, int32_t delta, int32_t q);

// The text with its selection [selStart, selEnd) and the caret at either end.
struct TextSelection {
    std::u16string text;
    int32_t selStart = 0, selEnd = 0;
};

// Wraps a non-empty selection between two tags of the kind (each added unless one is there
// already, "<p+0,+0>" or "<s+0>") and moves the fields of the tag before it by deltas, of
// the tag after it by their negatives, so the selected text moves while the rest stays.
// False (nothing changed) without a selection.
bool nudgeSelection(TextSelection& s, char16_t kind, const std::vector<int32_t>& deltas);

// The parameter field of a tag that holds the caret: its span and how many commas come
// before it inside the tag.
struct TagField {
    int32_t start = 0, end = 0, index = 0;
};
TagField fieldAt(std::u16string_view text, const TagSpan& tag, int32_t caret);

// True when the text is one whole tag, as the word menu's phrases may be.
bool isWholeTag(std::u16string_view text);

// One phrase of the word menu: inserted before a selection (text) and after it (after).
struct WordEntry {
    std::u16string name, text, after;
    bool operator==(const WordEntry&) const = default;
};
// The word list file's UTF-8 lines: "name|text|after", ";" comments, "\n" for line breaks.
std::vector<WordEntry> parseWordList(std::string_view bytes);
// default.word from %Default%, else the installation's (its assets folder); empty when neither is readable.
std::vector<WordEntry> loadWordList();

// Six lower-case hex digits of a floating-point colour (each channel rounded and clamped).
std::u16string colourHex(float r, float g, float b);

// A dropped text file: UTF-8 when its bytes are valid UTF-8, else CP932. Files over 16 MiB
// are refused before they are read; the text ends at a NUL. False when the file cannot be read.
constexpr uint64_t kDroppedTextLimit = 16u << 20;
bool readDroppedText(const std::u16string& path, std::u16string& text);

} // namespace Component
