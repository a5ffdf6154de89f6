#include "plugin/PluginTableText.h"

#include <algorithm>

#include "system/Exception.h"
#include "system/Text.h"

namespace Plugin::TableText {

std::u16string copy(const char16_t* text, size_t limit)
{
    std::u16string copied;
    if (!text)
        return copied;
    for (size_t i = 0; i < limit && text[i]; ++i)
        copied.push_back(text[i]);
    return copied;
}

std::u16string copyFilter(const char16_t* filter, size_t limit)
{
    std::u16string copied;
    if (!filter)
        return copied;
    size_t at = 0;
    while (at < limit && filter[at]) {
        const std::u16string label = copy(filter + at, limit - at);
        const size_t patternAt = at + label.size() + 1;
        if (patternAt >= limit || !filter[patternAt])
            break;
        const std::u16string pattern = copy(filter + patternAt, limit - patternAt);
        copied += label;
        copied += u'\0';
        copied += pattern;
        copied += u'\0';
        at = patternAt + pattern.size() + 1;
    }
    // The string's own terminator is the final NUL, as the program's own filters keep it.
    return copied;
}

void checkName(const std::u16string& name, const char* place)
{
    const bool bad = name.empty() || std::any_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x20 || c == 0x7F || c == u'[' || c == u']';
    });
    if (bad)
        throw System::Exception::make(place, "invalid plugin name", System::WideToUtf8(name).c_str());
}

} // namespace Plugin::TableText
