/*
 * Holds the rule tables for the style and system settings and repairs a loaded document against
 * them. apply walks the rules in table order, asks refusal about each value present, and on a
 * refusal looks for a substitute: first the installation's value, which must pass the same rule,
 * then the refused number clamped into range. Testing and clamping share one set of inclusive
 * bounds, so a clamped number passes the rule it was made for. Nothing is kept between calls.
 */
#include "system/SettingValueCheck.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "system/NumberText.h"

namespace Setting {

namespace {

using Kind = SettingValueCheck::Kind;
using ::System::IniFile;

// Sizes in pixels at 96 dpi, before any high-dpi scaling: room for any style a person
// makes, and no picture of a pane's parts larger than the screen can hold.
constexpr double kHeight = 256;
constexpr double kWidth = 1024;

// Bounds are inclusive. The entries with a null key cover a whole section; DefaultFamily is
// excepted because it holds a family name, which would be refused as a font size.
constexpr SettingValueCheck::Rule kStyleRules[] = {
    {"Layout", "WindowSeparatorSize", Kind::Integer, 0, 64},
    {"Layout", "FooterHeight", Kind::Integer, 1, kHeight},
    {"Layout", "GroupTabHeight", Kind::Integer, 1, kHeight},
    {"Layout", "ScrollBarSize", Kind::Integer, 1, 128},
    {"Layout", "TitleHeaderHeight", Kind::Integer, 1, kHeight},
    {"Layout", "ListItemHeight", Kind::Integer, 1, kHeight},
    {"Layout", "ExplorerHeaderHeight", Kind::Integer, 1, kHeight},
    {"Layout", "TimeGaugeHeight", Kind::Integer, 1, kHeight},
    {"Layout", "LayerHeaderWidth", Kind::Integer, 1, kWidth},
    {"Layout", "LayerHeight", Kind::Integer, 1, kHeight},
    {"Layout", "PlayerControlHeight", Kind::Integer, 1, kHeight},
    {"Layout", "LevelMeterWidth", Kind::Integer, 1, kWidth},
    {"Layout", "SettingHeaderHeight", Kind::Integer, 1, kHeight},
    {"Layout", "SettingItemHeight", Kind::Integer, 1, kHeight},
    {"Layout", "SettingItemHeaderWidth", Kind::Integer, 1, kWidth},
    {"Layout", "SettingItemMarginWidth", Kind::Integer, 0, 64},
    // A count; none at all for 0 or less.
    {"Layout", "ExplorerWindowNum", Kind::Integer, INT32_MIN, 16},
    {"Font", nullptr, Kind::FontSize, 1, 256, "DefaultFamily"},
    {"Color", nullptr, Kind::Colour},
};

// Where INT32_MAX is the upper bound only the sign is tested: -1 is refused, and becomes 0 if the
// installation has no acceptable value.
constexpr SettingValueCheck::Rule kSystemRules[] = {
    {"Config", "MainThreadPriority", Kind::Integer, -20, 20},
    {"Config", "WorkerThreadPriority", Kind::Integer, -20, 20},
    {"Config", "PixelFormat", Kind::Integer, 0, INT32_MAX},
    {"Config", "MaskFormat", Kind::Integer, 0, INT32_MAX},
    // The GPU's largest picture side.
    {"Config", "ShadowBufferSize", Kind::Integer, 1, 16384},
    {"Config", "TemporaryImageCacheSize", Kind::Integer, 0, INT32_MAX},
};

std::string rangeText(const SettingValueCheck::Rule& rule)
{
    // Whole bounds print without a fraction, so the FooterHeight rule gives "out of range (1 -
    // 256)".
    auto number = [](double v) {
        return v == std::trunc(v) ? std::to_string(int64_t(v)) : ::System::NumberText::formatFixed(v);
    };
    return "out of range (" + number(rule.minimum) + " - " + number(rule.maximum) + ")";
}

// The text with its number brought into the rule's range; empty when it holds no number.
std::string intoRange(const SettingValueCheck::Rule& rule, std::string_view text)
{
    if (rule.kind == Kind::Integer) {
        int32_t value = 0;
        if (!::System::NumberText::parseInt(text, value))
            return {};
        // A double holds every int32_t exactly, so clamping against the double bounds loses
        // nothing: for FooterHeight 300 becomes 256 and -4 becomes 1.
        return std::to_string(int64_t(std::clamp(double(value), rule.minimum, rule.maximum)));
    }
    if (rule.kind == Kind::FontSize) {
        const size_t comma = text.find(',');
        float size = 0;
        if (!::System::NumberText::parseFloat(text.substr(0, comma), size) || !std::isfinite(size))
            return {};
        // Only a refused size gets here and the font rule's bounds are whole, so the cast drops no
        // fraction: 300 gives 256 and 0.5 gives 1.
        std::string clamped = std::to_string(int64_t(std::clamp(double(size), rule.minimum, rule.maximum)));
        // The family goes back together with its comma: "300,Yu Gothic UI" becomes "256,Yu Gothic
        // UI".
        if (comma != std::string_view::npos)
            clamped += text.substr(comma);
        return clamped;
    }
    // A colour has no range to be brought into, so the result is empty and apply leaves the text
    // alone.
    return {};
}

} // namespace

std::span<const SettingValueCheck::Rule> SettingValueCheck::styleRules() { return kStyleRules; }

std::span<const SettingValueCheck::Rule> SettingValueCheck::systemRules() { return kSystemRules; }

std::string SettingValueCheck::refusal(const Rule& rule, std::string_view text)
{
    switch (rule.kind) {
    case Kind::Integer: {
        int32_t value = 0;
        if (!::System::NumberText::parseInt(text, value))
            return "not an integer";
        return value < rule.minimum || value > rule.maximum ? rangeText(rule) : std::string();
    }
    case Kind::FontSize: {
        float size = 0;
        // Without a comma, find gives npos and substr takes the whole text, so a bare size is
        // accepted. The finite test must come before the range test, because a NaN would pass both
        // comparisons there.
        if (!::System::NumberText::parseFloat(text.substr(0, text.find(',')), size) || !std::isfinite(size))
            return "not a finite font size";
        return size < rule.minimum || size > rule.maximum ? rangeText(rule) : std::string();
    }
    case Kind::Colour:
        // Each pass reads one part up to the next comma. A single unreadable part refuses the
        // whole list, and the part with no comma after it ends the loop.
        for (size_t from = 0;;) {
            const size_t comma = text.find(',', from);
            std::array<float, 4> rgba{};
            if (!IniFile::VALUE::readRGBA(text.substr(from, comma == std::string_view::npos ? comma : comma - from),
                    rgba))
                return "not a colour (rrggbb or rrggbbaa)";
            if (comma == std::string_view::npos)
                return {};
            from = comma + 1;
        }
    }
    return {};
}

std::vector<std::string> SettingValueCheck::apply(IniFile& document, const std::u16string& installPath,
    std::span<const Rule> rules)
{
    std::vector<std::string> warnings;
    std::unique_ptr<IniFile> installation;
    auto replacementFor = [&](const Rule& rule, const std::string& section, const std::string& key,
                              std::string_view text) {
        // Loaded at the first refused value and kept for the rest of the call, so a document with
        // no refused value costs no second file read.
        if (!installation) {
            installation = std::make_unique<IniFile>();
            installation->loadFile(installPath);
        }
        const IniFile::VALUE* own = installation->getSection(section).keyMap().find(key);
        // The installation's value is held to the same rule; otherwise one bad value could be
        // replaced by another.
        if (own && !own->text.empty() && refusal(rule, own->text).empty())
            return own->text;
        return intoRange(rule, text);
    };
    auto check = [&](const Rule& rule, const std::string& section, const std::string& key, IniFile::VALUE& value) {
        // A missing or empty value is its reader's: a default, or the error of a required key.
        if (value.text.empty())
            return;
        const std::string why = refusal(rule, value.text);
        if (why.empty())
            return;
        const std::string replacement = replacementFor(rule, section, key, value.text);
        // With no substitute the value stays as it was and no warning is made, so each warning
        // stands for a value that was really replaced.
        if (replacement.empty())
            return;
        // Built before setText, while the value still holds the refused text.
        warnings.push_back(value.defaultUsedText(why, replacement));
        value.setText(replacement);
    };
    for (const Rule& rule : rules) {
        IniFile::SectionRef section = document.getSection(rule.section);
        if (!section.exists())
            continue;
        if (rule.key) {
            // A missing key is passed over without a warning.
            if (IniFile::VALUE* value = section.keyMap().find(rule.key))
                check(rule, rule.section, rule.key, *value);
            continue;
        }
        // Each key is judged separately, so one refused colour leaves the section's other colours
        // as they were written.
        for (auto& [key, value] : section.keyMap())
            if (!rule.except || key != rule.except)
                check(rule, rule.section, key, value);
    }
    return warnings;
}

} // namespace Setting
