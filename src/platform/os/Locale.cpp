/*
 * Reads the interface language from the environment and tests whether it is Japanese, looking only
 * at the name's first two letters and the separator after them.
 */
#include "platform/os/Locale.h"

#include <cstdlib>

namespace Platform {

std::string userInterfaceLocale()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string_view text = value;
        // "ja:en" gives "ja"; ":en" gives an empty first entry, so the next variable is tried.
        text = text.substr(0, text.find(':'));
        if (!text.empty())
            return std::string(text);
    }
    return {};
}

bool isJapaneseLocale(std::string_view locale)
{
    if (locale.substr(0, 2) != "ja")
        return false;
    // "ja", "ja_JP", "ja.UTF-8", "ja@..." but not a longer language code such as "jam".
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' || locale[2] == '-';
}

bool isJapaneseUserInterface()
{
    return isJapaneseLocale(userInterfaceLocale());
}

} // namespace Platform
