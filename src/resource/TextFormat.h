#pragma once
// A family at a size for interface text: the face (missing families fall back to Noto Sans
// CJK JP), made on first use, with its line height and ellipsis sign.
#include <memory>
#include <string>

#include "shader/ComResource.h"
#include "platform/draw/FontFace.h"

namespace Resource {

struct TextFormatData {
    std::u16string family;   // as asked
    float size = 0.0f;
    std::shared_ptr<Platform::FontFace> face;
};

class TextFormat {
public:
    using Generator = Media::ComResource<TextFormatData>::Generator;

    TextFormat() = default;
    explicit TextFormat(Generator generator) { format.setGenerator(std::move(generator)); }

    // Regular weight, upright, the installed fonts; throws when no font is installed at all.
    static std::shared_ptr<TextFormatData> create(const std::u16string& family, float size);
    // A generator for the style font under a key of the "Font" section ("Control", ...):
    // "size[,family]", the default family when no family is given.
    static Generator fromStyle(const char* key);

    const TextFormatData& get() const { return *format.createResource(); }
    float getSize() const { return get().size; }
    // Ascent, descent and line gap at the size; computed once.
    float getHeight() const;
    std::u16string getName() const { return get().family; }
    // The sign that ends cut text.
    static const std::u16string& getTrimmingSign();

private:
    mutable Media::ComResource<TextFormatData> format;
    mutable float lineHeight = 0.0f;
};

} // namespace Resource
