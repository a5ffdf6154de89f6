/*
 * Copies file-dialog filters out of plugin memory and checks table names. copyFilter walks the
 * label and pattern pairs inside one guarded call and hands each text to copyPluginText with the
 * room that is left, so the offsets stay below the limit.
 */
#include "plugin/PluginTableText.h"

#include <algorithm>

#include "plugin/PluginLibrary.h"
#include "system/Exception.h"
#include "system/Text.h"

namespace Plugin::TableText {

std::u16string copyFilter(const char16_t* filter, const char* place, const std::u16string& label,
    PluginLibrary* owner, size_t limit)
{
    std::u16string copied;
    if (!filter)
        return copied;
    callPluginFunction(
        [&] {
            size_t at = 0;
            while (at < limit && filter[at]) {
                const std::u16string name = copyPluginText(filter + at, place, label, owner, limit - at);
                // For "Text", NUL, "*.txt", NUL, NUL the pattern starts at 0 + 4 + 1 = 5 and the
                // next label would be at 5 + 5 + 1 = 11, where the final NUL ends the loop.
                const size_t patternAt = at + name.size() + 1;
                // Leaves before the label is appended, so the copy holds whole pairs.
                if (patternAt >= limit || !filter[patternAt])
                    break;
                const std::u16string pattern = copyPluginText(filter + patternAt, place, label, owner, limit - patternAt);
                copied += name;
                copied += u'\0';
                copied += pattern;
                copied += u'\0';
                at = patternAt + pattern.size() + 1;
            }
        },
        "memcpy", place, label, owner);
    return copied;
}

void checkName(const std::u16string& name, const char* place)
{
    const bool bad = name.empty() || std::any_of(name.begin(), name.end(), [](char16_t c) {
        // Covers tabs and line breaks; a space, 0x20, is allowed.
        return c < 0x20 || c == 0x7F;
    });
    if (bad)
        throw System::Exception::make(place, "invalid plugin name", System::WideToUtf8(name).c_str());
}

} // namespace Plugin::TableText
