/*
 * Turns palette entries into lines of text and back. Reading first sets the whole table to
 * defaults, so they are there even when the file cannot be read, then cuts the text at line feeds
 * and lets parseLine fill in what it accepts. Saving joins the lines of formatLine and hands them
 * over in one atomic write.
 */
#include "effect/PaletteDefine.h"

#include <algorithm>
#include <cmath>

#include "effect/HexText.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

namespace {


std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The index as the standard conversion reads it: white space and a sign before the digits,
// reading stops at the first character that is not one ("9 = ff0000" written by hand is
// entry 9).
bool parseIndex(std::string_view text, size_t& index)
{
    int32_t value = 0;
    // The limits are checked on the signed value, before the cast, as -1 would turn into a huge
    // index. 63 is the last index taken.
    if (!System::NumberText::parseInt(text, value) || value < 0 || value >= int32_t(Palette::kEntryCount))
        return false;
    index = size_t(value);
    return true;
}

} // namespace

bool PaletteDefine::parseLine(std::string_view line, size_t& index, PaletteEntry& entry)
{
    if (line.empty() || line.front() == ';')
        return false;
    const std::vector<std::string> parts = System::splitText(line, '=');
    // Just one = may stand in a line: 3=ff0000|a=b falls into three parts and is skipped. index
    // may already be set when a later check fails, so it counts only on true.
    if (parts.size() != 2 || !parseIndex(parts[0], index))
        return false;
    const std::vector<std::string> fields = System::splitText(parts[1], '|');
    // Six characters, three pairs; a pair is read as hex from its first character on ("8g"
    // reads 8) and must begin with a digit. Another length leaves the line out.
    const std::string_view colour = trimSpaces(fields[0]);
    if (colour.size() != 6)
        return false;
    for (int c = 0; c < 3; ++c) {
        const int high = HexText::digit(colour[c * 2]);
        if (high < 0)
            return false;
        const int low = HexText::digit(colour[c * 2 + 1]);
        // 80 gives 8 * 16 + 0 = 128, kept as 128 / 255, about 0.502; formatLine multiplies by 255
        // and rounds, which brings back 80.
        entry.colour[c] = float(low < 0 ? high : high * 16 + low) / 255.0f;
    }
    entry.colour[3] = 1;
    entry.name = fields.size() >= 2 ? System::Utf8ToWide(fields[1]) : std::u16string{};
    return true;
}

std::string PaletteDefine::formatLine(size_t index, const PaletteEntry& entry)
{
    std::string line = std::to_string(index) + "=";
    for (int c = 0; c < 3; ++c)
        HexText::appendByte(line,
            static_cast<uint8_t>(std::clamp(std::round(double(entry.colour[c]) * 255), 0.0, 255.0)));
    if (!entry.name.empty()) {
        std::u16string name = entry.name;
        // A line break inside the name would cut the line in two on reading, so it is written as a
        // space.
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
        // A refused line may leave a half-filled entry, which is dropped here. When two lines
        // carry the same index, the later one replaces the earlier.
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
