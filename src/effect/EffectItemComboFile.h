#pragma once
// A built-in entry or an image file (combo file), and the figure choice (kinds 13 and 17)
// whose entries are the figure service's built-in figures.
#include "effect/EffectItemSelect.h"

namespace Effect {

class EffectItemComboFile : public EffectItem {
public:
    using SharedList = EffectItemSelect::SharedList;

    EffectItemComboFile(ItemList* owner, std::u16string name, const SharedList* list, const std::u16string* filter,
        int32_t selected, uint8_t kind = kItemFigure);

    const SharedList* list;
    const std::u16string* filter;
    int32_t selected; // the chosen entry's value, or -1 when a file is chosen
    std::u16string path;
    // An entry a file names that this machine's list lacks (an SVG figure of another
    // figure folder): kept and written back unchanged; the item draws as selected says.
    // Whatever chooses an entry or a file clears it.
    std::u16string unlisted;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // A listed name, a file (a text with "."), else an unlisted name; empty text raises.
    void fromString(std::string_view text) override;
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;
    const std::u16string* getFilePath() const override;
    void setFilePath(const std::u16string& path) override;
};

class EffectItemFigureSelect : public EffectItemComboFile {
public:
    // figureName null: figure 1. A name that is not a listed figure: a name with a "."
    // becomes the path, anything else falls back to figure 1 (both with a warning).
    EffectItemFigureSelect(ItemList* owner, std::u16string name, const char16_t* figureName = nullptr,
        uint8_t kind = kItemFigure);

    // The figure service publishes its list of figures once; the list keeps its address.
    static void setFigureList(std::shared_ptr<const SharedList> list);
    static const SharedList& getFigureList();
    static const std::u16string& figureFilter();
};

} // namespace Effect
