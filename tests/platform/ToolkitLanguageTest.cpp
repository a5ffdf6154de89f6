#include "platform/ui/ToolkitLanguage.h"

#include <gtest/gtest.h>

// The locale of Qt's own texts for a language file's name.
TEST(ToolkitLanguage, ALanguageFilesNameFindsItsLocale)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"", "ja_JP"},               // the built-in texts
        {u"de", "de_DE"},             // a locale name
        {u"pt_BR", "pt_BR"},
        {u"German", "de_DE"},         // a language's English name, the case ignored
        {u"french", "fr_FR"},
        {u"Deutsch", "de_DE"},        // its own name
        {u"English (UK)", "en_US"},   // the first word
        {u"Klingon-ish", ""},         // nothing matches: Qt's English stays
        {u"x", ""},
    };
    for (const auto& [name, locale] : cases)
        EXPECT_EQ(Platform::toolkitLocaleOf(name), locale) << std::string(name.begin(), name.end());
}
