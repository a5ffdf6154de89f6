#pragma once
// A file path (kind 6), stored with its leading file-name variable expanded.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemFile : public EffectItem {
public:
    // filter: the file dialog's filter list (shared, not owned); emptyText: what the
    // control shows while the path is empty (null: the control's own text).
    EffectItemFile(ItemList* owner, std::u16string name, const std::u16string* filter,
        std::u16string path = {}, const char16_t* emptyText = nullptr);

    const std::u16string* filter;
    std::u16string path;
    const char16_t* emptyText;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    const std::u16string* getFilePath() const override;
    void setFilePath(const std::u16string& path) override;
};

// A path as stored by the path items: one line, file-name variable expanded.
std::u16string storedPath(std::u16string path);

} // namespace Effect
