#pragma once
// Multi-line text (kind 4). Saved on one line: backslashes doubled, every line break as
// backslash and n. Also keeps the compact difference records of undo.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemText : public EffectItem {
public:
    EffectItemText(ItemList* owner, std::u16string name, std::u16string text = {});

    std::u16string text;
    int32_t prefixLength = 0; // non-zero only in a difference record
    int32_t suffixLength = 0;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    // The key "text" of a legacy file carries a hex dump of UTF-16 units, low byte first.
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;

    // Cuts an old and a new value down to the part between their common prefix and suffix.
    static void reduceToDifference(EffectItemText& before, EffectItemText& after);

    static std::u16string escape(std::u16string_view text);
    static std::u16string unescape(std::u16string_view text);
};

} // namespace Effect
