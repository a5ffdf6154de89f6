#pragma once
// Script files: splitting a file into its scripts, and the line and field rules that the
// header directives of script effects and script movements are read with.
#include <string>
#include <string_view>
#include <vector>

#include "effect/ScriptEffect.h"

namespace Effect {

class ScriptFileParser {
public:
    // The scripts of a file, in file order. Installation files and files whose stem begins
    // with "@" hold several scripts, each begun by an "@name" line; any other file is one
    // script named by its stem. Legacy files are CP932. A file that cannot be read logs
    // "script file load faild." and gives what was gathered.
    static std::vector<ScriptEntry> loadScriptFile(const std::u16string& path, bool legacy, bool installation);

    // The lines of a text (ends at CR LF, CR or LF).
    static std::vector<std::string_view> splitLines(std::string_view text);

    // Reads the fields of one directive line: spaces (32 only) skipped before a field, the
    // field runs to its separator or to a control character, trailing spaces dropped, and
    // the separator (never a control character) skipped.
    class FieldReader {
    public:
        FieldReader(std::string_view line, size_t position) : line(line), position(position) {}
        std::string next(char separator);
        // The text up to the next "=" or control character, as it stands; the "=" skipped.
        std::string name();
        // Everything after the first ":" of the line (empty when a control character
        // comes first).
        static std::string_view afterColon(std::string_view line);
        bool atEnd() const;
        size_t where() const { return position; }

    private:
        std::string_view line;
        size_t position;
    };
};

} // namespace Effect
