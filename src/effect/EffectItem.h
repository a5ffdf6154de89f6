#pragma once
// One parameter of an effect: a kind code, a name that is also its key in files and its
// label in the settings pane, a value and the text form in which the value is saved.
//
// Items are owned by their effect (through its ItemSet or as members) and listed in the
// effect's item vector in declaration order; the constructor appends the item there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Component {
class EffectItemBaseControl;
}

namespace Effect {

class EffectBase;
class EffectItem;
using ItemList = std::vector<EffectItem*>;

// Kind codes as stored in every item.
enum ItemKind : uint8_t {
    kItemInteger = 0,
    kItemNumber = 1,
    kItemCheck = 2,
    kItemCheckButton = 3,
    kItemText = 4,
    kItemString = 5,
    kItemFile = 6,
    kItemColor = 7,
    kItemSelect = 8,
    kItemSelectButton = 9,
    kItemPlayPosition = 10,
    kItemScene = 11,
    kItemLayerRange = 12,
    kItemFigure = 13,
    kItemColorOptional = 14,
    kItemMask = 15,
    kItemFont = 16,
    kItemScriptFigure = 17,
    kItemButton = 18,
    kItemYUV = 19,
    kItemNumberGroup = 20,
    kItemCheckInteger = 21,
    kItemData = 22,
    kItemScriptValue = 100,
    kItemScriptTable = 101,
    kItemHiddenInteger = 200,
};

class EffectItem {
public:
    // Appends the item to the owner's list (null: a free-standing item, as clones are).
    EffectItem(ItemList* owner, uint8_t kind, std::u16string name);
    virtual ~EffectItem() = default;
    EffectItem(const EffectItem&) = delete;
    EffectItem& operator=(const EffectItem&) = delete;

    uint8_t kind;
    bool notify = false; // beside kind: no padding of its own in every item
    std::u16string name;

    // The name as the rows show it: translated through the Effect table while a language
    // is active. displayText does the same for other texts of an item (choice names).
    std::u16string getDisplayName() const { return displayText(name); }
    static std::u16string displayText(const std::u16string& text);

    // other is an item of the same class (checked; a mismatch throws std::bad_cast).
    virtual void copyFrom(const EffectItem& other) = 0;
    virtual bool equals(const EffectItem& other) const = 0;
    virtual std::unique_ptr<EffectItem> clone() const = 0;
    // UTF-8 text form; fromString throws on text the kind cannot read.
    virtual std::string toString() const = 0;
    virtual void fromString(std::string_view text) = 0;
    virtual void fromLegacyColorString(std::string_view text);
    virtual void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted);
    virtual std::shared_ptr<Component::EffectItemBaseControl> createControl(void* parent,
        const std::shared_ptr<EffectBase>& effect);
    virtual const std::u16string* getFilePath() const;
    virtual void setFilePath(const std::u16string& path);

    std::string nameUtf8() const;

    // The settings pane registers how it builds controls; the item's createControl asks it
    // (the factory looks at the kind and the shown flags).
    using ControlFactory = std::shared_ptr<Component::EffectItemBaseControl> (*)(EffectItem& item, void* parent,
        const std::shared_ptr<EffectBase>& effect);
    static void setControlFactory(ControlFactory factory);

protected:
    template <class T>
    static const T& same(const EffectItem& other) { return dynamic_cast<const T&>(other); }
};

// One-line values (strings, paths) never carry a line break into a file: breaks become spaces.
std::u16string singleLine(std::u16string text);

} // namespace Effect
