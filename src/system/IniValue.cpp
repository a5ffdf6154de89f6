// The typed conversions of one INI value and the error context they report.
#include "system/IniFile.h"

#include <cmath>

#include "system/Exception.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace System {

namespace {

// The context is passed as an argument for "%s" and not as the format, because a path, section
// name or key in it may contain a '%'.
[[noreturn]] void fail(const IniFile::VALUE& value, const char* place, const char* message)
{
    throw Exception::makeFormat(place, message, "%s", WideToUtf8(value.getErrorContext()).c_str());
}

// One colour channel of two characters, read as a base-16 number that must begin with a
// digit and stops at the first character that is not one ("8g" reads 8).
bool readChannel(char first, char second, float& channel)
{
    // Plain char may be signed, and a byte from 0x80 up would then arrive as a negative number;
    // hence the cast.
    int high = NumberText::hexDigit(static_cast<unsigned char>(first));
    if (high < 0)
        return false;
    int low = NumberText::hexDigit(static_cast<unsigned char>(second));
    // A lone digit is the whole number, not its high half: "80" gives 128 / 255, about 0.502,
    // while "8g" gives 8 / 255, about 0.031.
    int number = low < 0 ? high : high * 16 + low;
    channel = float(number) / 255.0f;
    return true;
}

// A value without an owner counts as strict, so bad text in it throws instead of falling back to a
// default.
bool isForgivingValue(const IniFile::VALUE& value) { return value.owner && value.owner->isForgiving(); }

} // namespace

// `why` has to read on from "setting value", as "not an integer" does.
std::string IniFile::VALUE::defaultUsedText(std::string_view why, std::string_view defaultText) const
{
    return "setting value " + std::string(why) + ", the default " + std::string(defaultText)
        + " is used: " + WideToUtf8(getErrorContext());
}

void IniFile::VALUE::warnDefaultUsed(const char* place, std::string_view why, std::string_view defaultText) const
{
    Log::warn(place, "%s", defaultUsedText(why, defaultText).c_str());
}

int IniFile::VALUE::toInt() const
{
    int32_t result = 0;
    if (text.empty() || !NumberText::parseInt(text, result))
        fail(*this, "System::IniFile::VALUE::toInt", "ini file parameter invalid format(int) or undefined.");
    return result;
}

// Empty text gives the default silently, whatever the owner. Text that cannot be read throws in a
// strict document; in a forgiving one it logs a warning and gives the default.
int IniFile::VALUE::toInt(int defaultValue) const
{
    if (text.empty())
        return defaultValue;
    int32_t result = 0;
    if (NumberText::parseInt(text, result))
        return result;
    if (!isForgivingValue(*this))
        fail(*this, "System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).");
    warnDefaultUsed("System::IniFile::VALUE::toInt", "not an integer", std::to_string(defaultValue));
    return defaultValue;
}

float IniFile::VALUE::toFloat() const
{
    float result = 0;
    if (text.empty() || !NumberText::parseFloat(text, result))
        fail(*this, "System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float) or undefined.");
    return result;
}

float IniFile::VALUE::toFloat(float defaultValue) const
{
    if (text.empty())
        return defaultValue;
    float result = 0;
    const bool read = NumberText::parseFloat(text, result);
    // A strict document gets whatever was parsed, finite or not; only a forgiving one swaps an
    // infinity or NaN for the default.
    if (!isForgivingValue(*this)) {
        if (!read)
            fail(*this, "System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).");
        return result;
    }
    if (read && std::isfinite(result))
        return result;
    warnDefaultUsed("System::IniFile::VALUE::toFloat", "not a finite number", NumberText::formatFixed(defaultValue));
    return defaultValue;
}

double IniFile::VALUE::toDouble() const
{
    double result = 0;
    if (text.empty() || !NumberText::parseDouble(text, result))
        fail(*this, "System::IniFile::VALUE::toDouble", "ini file parameter invalid format(double) or undefined.");
    return result;
}

std::u16string IniFile::VALUE::toString() const
{
    if (text.empty())
        fail(*this, "System::IniFile::VALUE::toString", "ini file parameter invalid format(UTF8) or undefined.");
    return Utf8ToWide(text);
}

std::u16string IniFile::VALUE::toString(const std::u16string& defaultValue) const
{
    if (text.empty())
        return defaultValue;
    return Utf8ToWide(text);
}

// Trims spaces only, then needs exactly 6 or 8 characters. Alpha starts at 1, so "FF8000" gives 1,
// 0.502, 0 and opaque, while a fourth pair replaces the alpha. When it returns false, rgba may
// already hold the channels read before the bad one, so callers must check the result first.
bool IniFile::VALUE::readRGBA(std::string_view digits, std::array<float, 4>& rgba)
{
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ')
        digits.remove_suffix(1);
    rgba = {0.0f, 0.0f, 0.0f, 1.0f};
    bool ok = digits.size() == 6 || digits.size() == 8;
    for (size_t i = 0; ok && i < digits.size() / 2; ++i)
        ok = readChannel(digits[i * 2], digits[i * 2 + 1], rgba[i]);
    return ok;
}

std::array<float, 4> IniFile::VALUE::toRGBA() const
{
    std::array<float, 4> rgba{};
    if (!readRGBA(text, rgba))
        fail(*this, "System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB) or undefined.");
    return rgba;
}

// Each separator character splits on its own and empty pieces are kept: "a,,b" with "," gives "a",
// "" and "b", and empty text gives one empty piece, so the result has at least one element. Pieces
// point back to this value as their parent, so it must stay alive and in place while their error
// context may be needed.
std::vector<IniFile::VALUE> IniFile::VALUE::split(std::string_view separators) const
{
    std::vector<VALUE> pieces;
    size_t from = 0;
    for (;;) {
        size_t at = text.find_first_of(separators, from);
        if (separators.empty() || at == std::string::npos) {
            pieces.emplace_back(text.substr(from), owner, line, this);
            return pieces;
        }
        pieces.emplace_back(text.substr(from, at - from), owner, line, this);
        from = at + 1;
    }
}

void IniFile::VALUE::setText(std::string_view utf8)
{
    text = utf8;
    // The context is built only when a break was found, since getErrorContext() walks every
    // section.
    if (hasLineBreak(text))
        cleanLineBreaks(text, "System::IniFile::VALUE::setText", WideToUtf8(getErrorContext()));
}

void IniFile::VALUE::setWide(std::u16string_view wide) { setText(WideToUtf8(wide)); }

std::u16string IniFile::VALUE::getErrorContext(int atLine) const
{
    if (!owner)
        return {};
    std::u16string context;
    // `source` counts from 1: 2 means addedPaths[1]. Zero or a number out of range means the main
    // file.
    const std::u16string& path = source > 0 && size_t(source) <= owner->addedPaths.size()
        ? owner->addedPaths[size_t(source) - 1]
        : owner->filePath;
    if (!path.empty()) {
        context = u"file=" + path;
        // A nonzero atLine takes precedence over the value's own line; when both are 0 the line
        // part is left out.
        if (int shown = atLine != 0 ? atLine : line; shown != 0)
            context += formatText("(line %d)", shown);
    }
    // A split piece names the key of the value it came from.
    const VALUE* root = this;
    while (root->parent)
        root = root->parent;
    std::u16string found;
    // The section and key are found by comparing addresses with the stored values, so a copy held
    // outside the sections gets only the file part. The walk does not stop at the match, which
    // makes this too slow for anything but error paths.
    owner->forEachSection([&](const Section& section) {
        for (const auto& [key, value] : section.keys)
            if (&value == root && found.empty())
                found = u" section=" + Utf8ToWide(section.name) + u" key=" + Utf8ToWide(key);
    });
    return context + found;
}

} // namespace System
