#pragma once
// An RGB colour (kind 7), or one that may be left unspecified (kind 14). Saved as six
// lower-case hex digits, or empty while unspecified.
#include <array>
#include <functional>

#include "effect/EffectItem.h"

namespace Media {
class RenderSectionBase;
}

namespace Effect {

class EffectItemColor : public EffectItem {
public:
    // rgb: 0xRRGGBB. A kind-14 item starts unspecified exactly when its colour is black.
    EffectItemColor(ItemList* owner, std::u16string name, uint32_t rgb, uint8_t kind = kItemColor);

    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool unspecified;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Empty: unspecified. Else six hex digits after trimming spaces; spaces only throw
    // "RGB argument is invalid.", another length std::invalid_argument (value kept).
    void fromString(std::string_view text) override;
    void fromLegacyColorString(std::string_view text) override;
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;

    // The colour as floats 0..1 with alpha 1.
    std::array<float, 4> toColorF() const;
    // The colour the item shows while an object is drawn: effects of that object may
    // override it (through the resolver), else the item's own.
    std::array<float, 4> toColorF(const Media::RenderSectionBase& section) const;

    // Answers the colour an item shows in a section, or false for the item's own. Installed
    // when the effect that overrides colours is registered; an empty one removes it.
    using Resolver = std::function<bool(const Media::RenderSectionBase& section, const EffectItemColor& item,
        std::array<uint8_t, 3>& rgb)>;
    static void setResolver(Resolver resolver);
    uint32_t rgb() const { return uint32_t(red) << 16 | uint32_t(green) << 8 | blue; }
    void setRgb(uint32_t rgb);
};

} // namespace Effect
