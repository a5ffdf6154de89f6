/*
 * Looks a style entry up by name in the colour settings on each call and turns its text into one
 * brush. The list variants share a helper that splits the entry at commas, so a single colour
 * counts as a list of one.
 */
#include "resource/ColorBrush.h"

#include <vector>

#include "system/IniFile.h"
#include "system/SettingService.h"

namespace Resource {
namespace {

std::vector<Platform::DrawColor> styleColors(const char* name)
{
    const System::IniFile::VALUE& value = Setting::SettingService::get()->color().findValue(name);
    std::vector<Platform::DrawColor> colors;
    for (const auto& piece : value.split(",")) {
        auto c = piece.toRGBA();
        colors.push_back({c[0], c[1], c[2], c[3]});
    }
    return colors;
}

} // namespace

Platform::Brush ColorBrush::createFromStyle(const char* name)
{
    auto c = Setting::SettingService::get()->color().findValue(name).toRGBA();
    return create({c[0], c[1], c[2], c[3]});
}

Platform::Brush ColorBrush::createFromStyleList(const char* name, size_t index)
{
    auto colors = styleColors(name);
    // In a list of three, index 5 gives min(5, 2) = 2, the last colour.
    return create(colors[std::min(index, colors.size() - 1)]);
}

Platform::Brush GradientBrush::createFromStyle(const char* name)
{
    auto colors = styleColors(name);
    // Colours between the first and last are ignored; a single colour gives a uniform gradient.
    return create(colors.front(), colors.back());
}

Platform::Brush GradientBrush::createFadeFromStyle(const char* name, float factor)
{
    auto colors = styleColors(name);
    Platform::DrawColor faded = colors.back();
    // Alpha 0.8 with factor 0.5 starts at 0.4 and ends at 0.8; the factor is not clamped.
    faded.a *= factor;
    return create(faded, colors.back());
}

} // namespace Resource
