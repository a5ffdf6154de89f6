#pragma once
// The YUV colour space and range of a media input (kind 19). Saved as the colour space's
// name and, when the range is not 0, a comma and the range; both 0 save as empty text.
#include <vector>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemYUV : public EffectItem {
public:
    EffectItemYUV(ItemList* owner, std::u16string name);

    int32_t colorSpace = 0; // 0 automatic, i > 0 the i-th entry of the conversion list
    int32_t range = 0;      // 0 "Limited", 1 "Full"
    // A colour space a file names that this machine's conversion list lacks: kept and
    // written back unchanged; the picture converts automatically meanwhile.
    std::u16string unlisted;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Never raises: a range that is not a number is logged and read as 0 ("Limited").
    void fromString(std::string_view text) override;

    // The media layer publishes the names of its YUV conversions (in list order) once.
    static void setColorSpaceNames(std::vector<std::u16string> names);
    static const std::vector<std::u16string>& colorSpaceNames();
};

} // namespace Effect
