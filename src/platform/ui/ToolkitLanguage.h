#pragma once
// Qt's own texts (the buttons and labels of its file, colour and message dialogs) in the
// language the program shows: Qt's translation of that language, from the translations
// folder of the Qt the program runs on, replaces the one installed before.
#include <string>

namespace Platform {

// The locale of a language file's name: empty (the built-in texts) is Japanese; else a
// locale name ("de", "pt_BR") or a language's English or own name ("German", "Deutsch"),
// the case ignored, the first word counted ("English (UK)"). Empty when nothing matches.
std::string toolkitLocaleOf(const std::u16string& languageName);

// Installs Qt's translation for the language (none for one that matches no locale, or one
// Qt has no translation for: Qt's English stays). Nothing without an application object.
// False when a translation was wanted but could not be loaded.
bool useToolkitLanguage(const std::u16string& languageName);

} // namespace Platform
