#pragma once
// One entry of the font menu: a display name with the face it stands for, and the
// user's label, order and hide choice for it (kept under the section "Font").
#include <cstdint>
#include <string>

#include "platform/draw/FontCatalog.h"

namespace Media {

class FontDefine {
public:
    FontDefine(std::u16string displayName, std::u16string groupFamily, const Platform::FontFile& font,
        int32_t defaultOrder, bool localized)
        : key(displayName), order(defaultOrder), hide(localized ? 0 : 1), familyName(std::move(displayName)),
          groupFamily(std::move(groupFamily)), font(font)
    {
    }

    // Menu entry values: the key is the display name.
    static constexpr const char* kSection = "Font";
    std::u16string key;
    std::u16string label;
    int32_t order;
    int32_t hide;

    std::u16string familyName;   // the display name again
    std::u16string groupFamily;  // the family the weights and styles of this face share
    Platform::FontFile font;     // the first upright face registered under this name
};

} // namespace Media
