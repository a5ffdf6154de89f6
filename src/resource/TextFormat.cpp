/*
 * Turns a family name and size, given directly or read from the style settings, into an opened
 * font face. The work sits in generators, so settings and fonts are touched only when a format is
 * first used.
 */
#include "resource/TextFormat.h"

#include "system/Exception.h"
#include "system/IniFile.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"

namespace Resource {

std::shared_ptr<TextFormatData> TextFormat::create(const std::u16string& family, float size)
{
    auto file = Platform::FontCatalog::findFaceOrFallback(family, 400, false);
    if (!file)
        throw System::Exception::make("Resource::TextFormat::create", "no font installed.");
    auto data = std::make_shared<TextFormatData>();
    data->family = family;
    data->size = size;
    data->face = Platform::FontFace::open(*file, false, false);
    return data;
}

// The lambda keeps the bare pointer, so key must outlive it, as a string literal does. A value
// "16,Foo" gives size 16 and family Foo; "16" alone takes the default family.
TextFormat::Generator TextFormat::fromStyle(const char* key)
{
    return [key] {
        const System::IniFile::VALUE& value = Setting::SettingService::get()->font().findValue(key);
        auto fields = value.split(",");
        float size = fields[0].toFloat();
        std::u16string family = fields.size() > 1 ? fields[1].toString() : Setting::defaultFamily;
        return create(family, size);
    };
}

float TextFormat::getHeight() const
{
    // Zero marks a height not yet computed. Font units scale by size / unitsPerEm: a sum of 1448
    // at 1000 units and size 20 gives 28.96.
    if (lineHeight == 0.0f) {
        const TextFormatData& data = get();
        const Platform::FaceMetrics& m = data.face->metrics();
        lineHeight = static_cast<float>(m.ascent + m.descent + m.lineGap) * data.size / static_cast<float>(m.unitsPerEm);
    }
    return lineHeight;
}

const std::u16string& TextFormat::getTrimmingSign()
{
    static const std::u16string sign = u"\u2026";
    return sign;
}

} // namespace Resource
