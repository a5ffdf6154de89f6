#include "effect/PaletteDefine.h"

#include <algorithm>
#include <cmath>

#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool parseIndex(std::string_view text, size_t& index)
{
    if (text.empty())
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value >= int64_t(Palette::kEntryCount))
            return false;
    }
    index = size_t(value);
    return true;
}

} // namespace

bool PaletteDefine::parseLine(std::string_view line, size_t& index, PaletteEntry& entry)
{
    if (line.empty() || line.front() == ';')
        return false;
    const std::vector<std::string> parts = System::splitText(line, '=');
    if (parts.size() != 2 || !parseIndex(parts[0], index))
        return false;
    const std::vector<std::string> fields = System::splitText(parts[1], '|');
    // A colour that is not exactly six hex digits leaves the line out: nothing is guessed.
    const std::string_view colour = trimSpaces(fields[0]);
    if (colour.size() != 6)
        return false;
    int digits[6];
    for (int i = 0; i < 6; ++i)
        if ((digits[i] = hexValue(colour[i])) < 0)
            return false;
    for (int c = 0; c < 3; ++c)
        entry.colour[c] = float(digits[c * 2] * 16 + digits[c * 2 + 1]) / 255.0f;
    entry.colour[3] = 1;
    entry.name = fields.size() >= 2 ? System::Utf8ToWide(fields[1]) : std::u16string{};
    return true;
}

std::string PaletteDefine::formatLine(size_t index, const PaletteEntry& entry)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = std::to_string(index) + "=";
    for (int c = 0; c < 3; ++c) {
        const int byte = static_cast<int>(std::clamp(std::round(double(entry.colour[c]) * 255), 0.0, 255.0));
        line += digits[byte >> 4];
        line += digits[byte & 15];
    }
    if (!entry.name.empty()) {
        std::u16string name = entry.name;
        std::replace_if(name.begin(), name.end(), [](char16_t ch) { return ch == u'\r' || ch == u'\n'; }, u' ');
        line += "|" + System::WideToUtf8(name);
    }
    return line;
}

bool PaletteDefine::readPaletteFile(const std::u16string& path, std::vector<PaletteEntry>& entries)
{
    entries.assign(Palette::kEntryCount, PaletteEntry{});
    std::string bytes;
    if (!System::File::readBytes(System::FileName::expand(path), bytes))
        return false;
    for (std::string line : System::splitText(bytes, '\n')) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        size_t index = 0;
        PaletteEntry entry;
        if (parseLine(line, index, entry))
            entries[index] = std::move(entry);
    }
    return true;
}

void PaletteDefine::savePaletteFile(const std::u16string& path, const std::vector<PaletteEntry>& entries)
{
    System::Log::info("Effect::PaletteDefine::savePaletteFile", "save palette file : %s",
        System::WideToUtf8(path).c_str());
    std::string text;
    for (size_t i = 0; i < entries.size() && i < Palette::kEntryCount; ++i)
        text += formatLine(i, entries[i]) + "\r\n";
    System::File::writeAtomically(path, text);
}

} // namespace Effect
