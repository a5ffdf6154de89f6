#pragma once
// The numbers and colours of the shared setting files (style.conf, system.conf) that the
// program reads while it starts. A value that cannot be read, or that lies outside what the
// program can lay out, draw or allocate, takes the installation's value, with one warning
// naming the file and the key, as a bad value in tarvok2.ini does: one hand edit must cost
// that value only, never every start.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/IniFile.h"

namespace Setting {

class SettingValueCheck {
public:
    enum class Kind : uint8_t {
        Integer,  // a whole number within [minimum, maximum]
        FontSize, // "size[,family]": a finite size within [minimum, maximum]
        Colour,   // colours rrggbb or rrggbbaa, one or several separated by commas
    };
    struct Rule {
        const char* section;
        const char* key; // null: every key of the section but `except`
        Kind kind;
        double minimum = 0;
        double maximum = 0;
        const char* except = nullptr;
    };

    static std::span<const Rule> styleRules();
    static std::span<const Rule> systemRules();

    // Each value of the document that a rule refuses takes the value of the installation's
    // file (read from installPath when the first one is met). When that one is refused as
    // well, a number is brought into the range and anything else is left to its reader.
    // Returns one warning for each value replaced, naming the file, the section and the key.
    static std::vector<std::string> apply(::System::IniFile& document, const std::u16string& installPath,
        std::span<const Rule> rules);

    // Why the text breaks the rule; empty when it keeps it.
    static std::string refusal(const Rule& rule, std::string_view text);
};

} // namespace Setting
