#pragma once
// The user's interface language as the environment names it.
#include <string>
#include <string_view>

namespace Platform {

// The first language named by LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES or
// LANG, in that order of precedence, such as "ja_JP.UTF-8"; empty when none is set.
std::string userInterfaceLocale();

// Whether a locale name such as "ja_JP.UTF-8" or "ja" names Japanese.
bool isJapaneseLocale(std::string_view locale);

// Whether the user's interface language is Japanese.
bool isJapaneseUserInterface();

} // namespace Platform
