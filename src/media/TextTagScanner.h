#pragma once
// Reads the inline tags of tagged text. A tag is read by a scanner that looks at most
// kMaxTagLength characters past its "<", so any length of text is safe to scan.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Media {

struct TextTag {
    char16_t letter = 0;
    // Groups 1 to 4 of the tag (index 0 is group 1); empty optional = the group is absent.
    std::array<std::optional<std::u16string_view>, 4> groups;
    size_t length = 0;   // from "<" to ">" inclusive
};

class TextTagScanner {
public:
    static constexpr size_t kMaxTagLength = 256;

    // The tag that starts with the "<" at position; nothing when the text there is not one.
    static std::optional<TextTag> scan(std::u16string_view text, size_t position);

    // A number as the tags write it ([+-]?[0-9.]+, the longest number at the start);
    // nothing when there is no number or it is out of range.
    static std::optional<float> toFloat(std::u16string_view text);
    static std::optional<double> toDouble(std::u16string_view text);
};

} // namespace Media
