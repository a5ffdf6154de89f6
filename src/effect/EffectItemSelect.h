#pragma once
// A choice from a shared list (kind 8), shown as a button row (kind 9) or as the font list
// (kind 16). Saved by the entry's NAME, so the numbers behind a list may change.
#include <map>
#include <memory>
#include <vector>
#include <unordered_map>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemSelect : public EffectItem {
public:
    // One choice list, shared by every item that offers it.
    class SharedList {
    public:
        SharedList() = default;
        SharedList(std::initializer_list<std::pair<int32_t, const char16_t*>> entries);
        // A list of names that only exist at run time (fonts, figures), numbered by their
        // place; the list owns the names.
        static std::shared_ptr<const SharedList> fromNames(std::vector<std::u16string> names);
        // An entry whose value is present already changes nothing.
        void add(int32_t value, const char16_t* name);
        bool contains(std::u16string_view name) const;
        bool containsValue(int32_t value) const { return entries.count(value) != 0; }
        // Missing names and values throw std::out_of_range.
        int32_t valueOf(std::u16string_view name) const;
        const char16_t* nameOf(int32_t value) const;
        bool empty() const { return entries.empty(); }
        int32_t firstValue() const { return entries.empty() ? 0 : entries.begin()->first; }
        const std::map<int32_t, const char16_t*>& getEntries() const { return entries; }

    private:
        std::map<int32_t, const char16_t*> entries;
        std::unordered_map<std::u16string, int32_t> names; // a name keeps its lowest value
    };

    EffectItemSelect(ItemList* owner, std::u16string name, int32_t value, const SharedList* list,
        uint8_t kind = kItemSelect);
    // A list made at run time (script headers): the item keeps it alive.
    EffectItemSelect(ItemList* owner, std::u16string name, int32_t value, std::shared_ptr<const SharedList> list,
        uint8_t kind = kItemSelect);

    const SharedList* list;
    int32_t value;
    std::shared_ptr<const SharedList> listOwner;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The selected entry's name; a list without entries gives empty text, a value that
    // left its list the first entry (with a warning).
    std::string toString() const override;
    // A listed name selects it; any other text raises and changes nothing.
    void fromString(std::string_view text) override;
    // Two characters or fewer: a decimal value; else (and when not a number) a name.
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;

    const char16_t* selectedName() const;

    // The blend modes every "合成モード" item offers.
    static const SharedList& blendModeList();

protected:
    // Selects the entry of that name; false (nothing changed) when the list has none.
    bool selectName(const std::u16string& entry);
};

// A list at a fixed address whose entries a service publishes at start-up: the items and
// the effects' static item tables point at it, so they see what is published whenever they
// were made. The names stay owned by what was published.
class PublishedList {
public:
    const EffectItemSelect::SharedList& get() const { return list; }
    // Empty: withdraws the entries.
    void publish(std::shared_ptr<const EffectItemSelect::SharedList> source);

private:
    EffectItemSelect::SharedList list;
    std::shared_ptr<const EffectItemSelect::SharedList> owner;
};

class EffectItemSelectButton : public EffectItemSelect {
public:
    // left and right: the button's span within its row, as fractions of the row width, so
    // that several buttons share one line.
    EffectItemSelectButton(ItemList* owner, std::u16string name, int32_t value, const SharedList* list,
        float left = 0, float right = 1)
        : EffectItemSelect(owner, std::move(name), value, list, kItemSelectButton), left(left), right(right) {}
    float left;
    float right;
};

class EffectItemFontSelect : public EffectItemSelect {
public:
    // fontName null: the configured default font. A font that is not installed falls back
    // to the default position with a warning.
    EffectItemFontSelect(ItemList* owner, std::u16string name, const char16_t* fontName = nullptr);

    // A font a file names that is not installed here: kept and written back unchanged, so
    // a project opened on another machine loses nothing; the text draws with the default.
    // Whatever selects an entry clears it.
    std::u16string unlisted;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // An installed name selects it; any other name is kept as unlisted; empty text raises.
    void fromString(std::string_view text) override;
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;
    // The family to draw with: the unlisted name when there is one.
    std::u16string fontName() const;

    // The font list, built by the font service once (sorted by display name), and the
    // position of the configured default font in it.
    static void setFontList(std::shared_ptr<const SharedList> list, int32_t defaultPosition);
    static const SharedList& getFontList();
    static int32_t defaultFontPosition();
};

// A decimal value of a legacy file: a whole number (leading spaces and a sign allowed).
bool parseLegacyChoice(std::string_view text, int32_t& value);

} // namespace Effect
