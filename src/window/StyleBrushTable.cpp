/*
 * Turns the colour texts of the style settings into brushes, one for each index of kEntries. get
 * returns a brush already made, or parses the entry's text with readColors and lets brushOf build
 * the brush for the entry's kind. If the user's text is unusable it tries the installation's style
 * file and then a fixed colour. make does the same parsing but keeps nothing and throws instead of
 * falling back. A brush stays until release, so a changed setting does not show in get before
 * that.
 */
#include "window/StyleBrushTable.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resource/ColorBrush.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/SettingService.h"

namespace Window {
namespace {

using E = StyleBrushTable::Entry;
using K = StyleBrushTable::Kind;

// The position is the index, so the order must agree with StyleBrushTable::Index: "Footer" stands
// at 10 for kFooter. A key may occur more than once with different kinds, as "Border" does at 6
// (Solid) and 9 (HalfAlpha). Too few entries would still compile and leave null keys at the end.
constexpr std::array<E, StyleBrushTable::kCount> kEntries = {{
    {"Background", K::Solid}, {"WindowBorder", K::Solid}, {"WindowSeparator", K::Solid}, {"Grouping", K::Solid},
    {"GroupingHover", K::Solid}, {"GroupingSelect", K::Solid}, {"Border", K::Solid}, {"BorderFocus", K::Solid},
    {"BorderSelect", K::Solid}, {"Border", K::HalfAlpha}, {"Footer", K::Solid}, {"FooterProgress", K::Element0},
    {"FooterProgress", K::Element1}, {"TitleHeader", K::Solid}, {"Text", K::Solid}, {"TextDisable", K::Solid},
    {"TextSelect", K::Solid}, {"ButtonBody", K::Solid}, {"ButtonBodyHover", K::Solid},
    {"ButtonBodyPress", K::Solid}, {"ButtonBodyDisable", K::Solid}, {"ButtonBodySelect", K::Solid},
    {"SliderCursor", K::Solid}, {"TrackBarRange", K::Solid}, {"ZoomGauge", K::Solid},
    {"ZoomGaugeHover", K::Solid}, {"ZoomGaugeOff", K::Solid}, {"ZoomGaugeOffHover", K::Solid},
    {"Layer", K::Solid}, {"LayerHeader", K::Solid}, {"LayerHover", K::Solid}, {"LayerDisable", K::Solid},
    {"LayerSelect", K::Solid}, {"LayerRange", K::Solid}, {"LayerRangeFrame", K::Solid},
    {"ObjectVideo", K::Gradient}, {"ObjectVideoSelect", K::Solid}, {"ObjectVideoFilter", K::Gradient},
    {"ObjectVideoFilterSelect", K::Solid}, {"ObjectAudio", K::Gradient}, {"ObjectAudioSelect", K::Solid},
    {"ObjectAudioFilter", K::Gradient}, {"ObjectAudioFilterSelect", K::Solid}, {"ObjectControl", K::Gradient},
    {"ObjectControlSelect", K::Solid}, {"ObjectAudio", K::Fade}, {"ClippingObject", K::Fade},
    {"ClippingObjectMask", K::Solid}, {"ObjectHover", K::Solid}, {"ObjectSection", K::Solid},
    {"ObjectWaveform", K::Element0}, {"ObjectWaveform", K::Element1}, {"FrameRangeSelect", K::Solid},
    {"FrameRangeOutside", K::Solid}, {"FrameCursor", K::Solid}, {"FrameCursorWide", K::Solid},
    {"PlayerCursor", K::Solid}, {"GuideLine", K::Solid}, {"GridLine", K::Solid}, {"Anchor", K::Solid},
    {"AnchorLine", K::Solid}, {"AnchorIn", K::Solid}, {"AnchorOut", K::Solid}, {"AnchorSelect", K::Solid},
    {"AnchorHover", K::Solid}, {"AnchorEdge", K::Solid}, {"HandleX", K::Solid}, {"HandleY", K::Solid},
    {"HandleZ", K::Solid}, {"HandleXHover", K::Solid}, {"HandleYHover", K::Solid}, {"HandleZHover", K::Solid},
    {"OutsideDisplay", K::Solid}, {"LevelMeterRed", K::Element0}, {"LevelMeterRed", K::Element1},
    {"LevelMeterYellow", K::Element0}, {"LevelMeterYellow", K::Element1}, {"LevelMeterGreen", K::Element0},
    {"LevelMeterGreen", K::Element1},
}};

// Seen when neither the user's nor the installation's file has a usable colour.
constexpr Platform::DrawColor kFallbackColor{1.0f, 0.0f, 1.0f, 1.0f};

// Gives -1 for a character that is no hex digit; readColors tests both digits for it before it
// combines them.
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

// "rrggbb" or "rrggbbaa", several separated by commas. Checked here rather than through the
// throwing conversion, so that one unusable colour makes one log line, not two.
bool readColors(std::string_view text, std::vector<Platform::DrawColor>& colors)
{
    // Cleared first because get passes the same vector again for its second try. After a false
    // result it may still hold the colours before the bad piece, so use it only on true.
    colors.clear();
    size_t from = 0;
    // With <= a trailing comma leads to one more, empty piece, which the length check refuses:
    // "ff0000," gives false.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        std::string_view piece = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (piece.size() != 6 && piece.size() != 8)
            return false;
        // Alpha starts at 1 and is replaced only by an eight-digit colour: "ff8000" gives 1,
        // 128/255 (about 0.502), 0 and alpha 1, while "ff800080" has alpha 0.502.
        float channel[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < piece.size() / 2; ++i) {
            const int high = hexValue(piece[i * 2]), low = hexValue(piece[i * 2 + 1]);
            if (high < 0 || low < 0)
                return false;
            channel[i] = static_cast<float>(high * 16 + low) / 255.0f;
        }
        colors.push_back({channel[0], channel[1], channel[2], channel[3]});
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    return !colors.empty();
}

// Needs at least one colour, since front() and back() are undefined on an empty vector; a true
// result from readColors guarantees it.
Platform::Brush brushOf(const E& entry, const std::vector<Platform::DrawColor>& colors)
{
    switch (entry.kind) {
    case K::Element0: return Resource::ColorBrush::create(colors.front());
    // The second colour, or the only one when the text has just one: min(1, 1 - 1) is 0.
    case K::Element1: return Resource::ColorBrush::create(colors[std::min<size_t>(1, colors.size() - 1)]);
    // Runs from the first to the last colour: a single colour gives equal ends, and with three the
    // middle one is not used.
    case K::Gradient: return Resource::GradientBrush::create(colors.front(), colors.back());
    case K::Fade: {
        // Keeps red, green and blue and sets only alpha to 0, so the colour fades out without
        // shifting in hue.
        Platform::DrawColor faded = colors.back();
        faded.a = 0.0f;
        return Resource::GradientBrush::create(colors.back(), faded);
    }
    case K::HalfAlpha: {
        Platform::DrawColor half = colors.front();
        // Scales the given alpha rather than setting it: "rrggbb" ends at 0.5, and an alpha of
        // "80" goes from about 0.502 to 0.251.
        half.a *= 0.5f;
        return Resource::ColorBrush::create(half);
    }
    case K::Solid: break;
    }
    return Resource::ColorBrush::create(colors.front());
}

// The installation's own style file, read once when a user's colour is unusable.
System::IniFile* installationStyle()
{
    // A failed load is kept as null, so the file is not tried again while the program runs.
    static std::unique_ptr<System::IniFile> file = [] {
        auto f = std::make_unique<System::IniFile>();
        try {
            f->loadFile(u"%AppInstall%/assets/style.conf");
        } catch (const std::exception&) {
            f.reset();
        }
        return f;
    }();
    return file.get();
}

} // namespace

const std::array<StyleBrushTable::Entry, StyleBrushTable::kCount>& StyleBrushTable::entries() { return kEntries; }

Platform::Brush StyleBrushTable::make(size_t index)
{
    // at() throws std::out_of_range for a bad index, where get falls back to the background entry.
    const E& entry = kEntries.at(index);
    auto* settings = Setting::SettingService::get();
    if (!settings)
        throw std::runtime_error("style colours need the setting service.");
    std::vector<Platform::DrawColor> colors;
    if (!readColors(settings->color().findValue(entry.key).text, colors))
        throw std::runtime_error("ini file parameter invalid format(RGB) or undefined.");
    return brushOf(entry, colors);
}

const Platform::Brush& StyleBrushTable::get(size_t index)
{
    // An index of 79 or more draws with the background brush instead of reading past the arrays.
    if (index >= kCount)
        index = kBackground;
    if (brushes[index])
        return *brushes[index];
    const E& entry = kEntries[index];
    std::vector<Platform::DrawColor> colors;
    auto* settings = Setting::SettingService::get();
    if (settings && readColors(settings->color().findValue(entry.key).text, colors)) {
        brushes[index] = brushOf(entry, colors);
    } else {
        System::Log::error("Window::StyleBrushTable",
            "ini file parameter invalid format(RGB) or undefined. file=style.conf section=Color key=%s", entry.key);
        System::IniFile* install = installationStyle();
        if (install && readColors(install->getSection("Color").findValue(entry.key).text, colors))
            brushes[index] = brushOf(entry, colors);
        else
            brushes[index] = Resource::ColorBrush::create(kFallbackColor);
    }
    return *brushes[index];
}

void StyleBrushTable::release()
{
    // This destroys the brushes that references from get refer to, so callers must fetch them
    // again afterwards.
    for (auto& b : brushes)
        b.reset();
}

} // namespace Window
