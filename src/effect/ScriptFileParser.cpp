/*
 * Turns script files into named script texts and cuts single header lines into fields. The loader
 * reads a file, converts it to UTF-8 where needed and yields either one entry for the whole file
 * or one for each named "@name" section. The field reader keeps a position in a line and moves it
 * forward with each read, so callers must ask for fields in the order they are written. A control
 * character ends a line for the reader just as its real end does.
 */
#include "effect/ScriptFileParser.h"

#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// count as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

} // namespace

// The views point into the caller's text, which must outlive them. Empty lines are kept but a
// final line end adds none: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string_view> ScriptFileParser::splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    }
    return lines;
}

// Trims spaces on both sides and steps over the separator: " a b , c" read with a comma gives "a
// b", then "c". A control character is not stepped over, so further calls keep returning empty
// strings.
std::string ScriptFileParser::FieldReader::next(char separator)
{
    while (position < line.size() && line[position] == ' ')
        ++position;
    const size_t begin = position;
    while (position < line.size() && line[position] != separator && !isControl(line[position]))
        ++position;
    std::string field(line.substr(begin, position - begin));
    while (!field.empty() && field.back() == ' ')
        field.pop_back();
    if (position < line.size() && line[position] == separator)
        ++position;
    return field;
}

// Reads up to "=" and steps over it. Unlike next, it trims nothing, so spaces around a name become
// part of it.
std::string ScriptFileParser::FieldReader::name()
{
    const size_t begin = position;
    while (position < line.size() && line[position] != '=' && !isControl(line[position]))
        ++position;
    std::string field(line.substr(begin, position - begin));
    if (position < line.size() && line[position] == '=')
        ++position;
    return field;
}

bool ScriptFileParser::FieldReader::atEnd() const
{
    return position >= line.size() || isControl(line[position]);
}

// Takes everything behind the first colon, later colons included: "--label:a:b" gives "a:b". A
// control character before any colon gives an empty view with a null pointer, which callers must
// not use for offsets.
std::string_view ScriptFileParser::FieldReader::afterColon(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (isControl(line[i]))
            return {};
        if (line[i] == ':')
            return line.substr(i + 1);
    }
    return {};
}

std::vector<ScriptEntry> ScriptFileParser::loadScriptFile(const std::u16string& path, bool legacy, bool installation)
{
    std::vector<ScriptEntry> entries;
    try {
        std::u16string stem;
        if (!installation) {
            const std::u16string fileName = System::FileName::getFileName(path);
            const size_t dot = fileName.rfind(u'.');
            stem = dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
        }
        std::string bytes;
        // Files are read up to a limit of 64 MiB (64 shifted left by 20 bits); a failed read is
        // logged below and yields no entries.
        if (!System::File::readBytes(path, bytes, 64ull << 20))
            throw std::runtime_error(System::WideToUtf8(path) + ": " + System::File::readErrorText(errno));
        const std::string text = legacy ? System::legacyToUtf8(bytes) : std::move(bytes);
        // An ordinary file is one script named after the file: "blur.anm" gives "blur". A file
        // whose name starts with "@", or an installation file, is split into sections instead.
        if (!installation && !(stem.size() && stem[0] == u'@')) {
            entries.push_back({stem, text});
            return entries;
        }
        // Several scripts: each "@name" line begins one; text before the first is dropped.
        const std::u16string suffix = installation ? std::u16string() : stem;
        std::string_view rest = text;
        ScriptEntry* current = nullptr;
        bool dropping = true;
        while (!rest.empty()) {
            const size_t end = rest.find_first_of("\r\n");
            const size_t next = end == std::string_view::npos ? rest.size()
                                                               : end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            // The line keeps its line end, so the script's text is joined again exactly as it
            // stood in the file.
            const std::string_view line = rest.substr(0, next);
            if (line.starts_with("@")) {
                std::u16string section =
                    System::Utf8ToWide(rest.substr(1, (end == std::string_view::npos ? rest.size() : end) - 1));
                System::trimSpace(section);
                // A section without a name (empty or spaces only) is dropped with its text.
                dropping = section.empty();
                if (!dropping) {
                    entries.push_back({section + suffix, std::string()});
                    // Taken anew after each push_back, since a growing vector moves its entries
                    // and would leave the old pointer dangling.
                    current = &entries.back();
                }
            } else if (!dropping && current) {
                current->text += line;
            }
            rest.remove_prefix(next);
        }
    } catch (const std::exception& e) {
        System::Log::warn("Effect::ScriptFileParser::loadScriptFile", "script file load faild.\n%s", e.what());
    }
    return entries;
}

} // namespace Effect
