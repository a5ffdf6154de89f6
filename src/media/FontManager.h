#pragma once
// The font registry: every installed family as a menu entry, filled once at start-up and
// read-only afterwards, and the resolution of a family name with bold and italic to a face.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/FontDefine.h"
#include "platform/draw/FontCatalog.h"
#include "platform/draw/FontFace.h"

namespace Media {

// A face with the simulations that make it look as asked.
struct FontChoice {
    Platform::FontFile file;
    bool simulateBold = false;
    bool simulateItalic = false;
};

class FontManager {
public:
    FontManager() = default;

    // Adds the font files of the program's own folder (when given and present), then lists
    // every upright face. language: the user's language ("ja"), empty for none.
    void registerFont(const std::u16string& ownFontFolder, const std::string& language);

    std::vector<FontDefine*> getFontListByName() const;
    std::vector<FontDefine*> getFontList() const;
    const FontDefine* find(const std::u16string& name) const;

    // The face for a family name: a registered name with bold raising the weight by 200
    // and italic asking the italic style; an unknown name takes the default family (then
    // the fallback family) at weight 600 for bold, else 400.
    FontChoice getFont(const std::u16string& name, bool bold, bool italic) const;
    // The shared face of getFont.
    std::shared_ptr<Platform::FontFace> openFace(const std::u16string& name, bool bold, bool italic) const;

private:
    std::unordered_map<std::u16string, std::unique_ptr<FontDefine>> fonts;
    int32_t counter = 0;
};

} // namespace Media
