#include "effect/ItemTable.h"

#include <stdexcept>

#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemYUV.h"

namespace Effect {

namespace {

using Type = ItemDecl::Type;

std::unique_ptr<EffectItem> makeItem(ItemList& owner, const ItemDecl& d,
    const std::vector<std::unique_ptr<EffectItem>>& made)
{
    const std::u16string name = d.name;
    const auto whole = [](double v) { return static_cast<int32_t>(v); };
    switch (d.type) {
    case Type::Number: {
        auto item = std::make_unique<EffectItemNumber>(&owner, name, d.value, d.minimum, d.maximum, d.step);
        item->zeroText = d.text;
        return item;
    }
    case Type::PlayPosition:
        return std::make_unique<EffectItemNumber>(&owner, name, d.value, d.minimum, d.maximum, d.step, kItemPlayPosition);
    case Type::Check:
        return std::make_unique<EffectItemCheck>(&owner, name, d.value != 0);
    case Type::CheckButton:
        return std::make_unique<EffectItemCheckButton>(&owner, name, d.value != 0, d.left, d.right);
    case Type::CheckInteger:
        return std::make_unique<EffectItemCheckInteger>(&owner, name, d.value != 0);
    case Type::Text:
        return std::make_unique<EffectItemText>(&owner, name, d.text ? d.text : u"");
    case Type::String:
        return std::make_unique<EffectItemString>(&owner, name, d.text ? d.text : u"");
    case Type::File:
        return std::make_unique<EffectItemFile>(&owner, name, d.filter, std::u16string{}, d.text);
    case Type::Color:
        return std::make_unique<EffectItemColor>(&owner, name, d.rgb, kItemColor);
    case Type::ColorOptional:
        return std::make_unique<EffectItemColor>(&owner, name, d.rgb, kItemColorOptional);
    case Type::Select:
        return std::make_unique<EffectItemSelect>(&owner, name, whole(d.value), d.list);
    case Type::SelectButton:
        return std::make_unique<EffectItemSelectButton>(&owner, name, whole(d.value), d.list);
    case Type::Font:
        return std::make_unique<EffectItemFontSelect>(&owner, name, d.text);
    case Type::Figure:
        return std::make_unique<EffectItemFigureSelect>(&owner, name, d.text);
    case Type::Integer:
        return std::make_unique<EffectItemInteger>(&owner, name, whole(d.value), whole(d.minimum), whole(d.maximum),
            kItemInteger, d.text);
    case Type::HiddenInteger:
        return std::make_unique<EffectItemInteger>(&owner, name, whole(d.value), whole(d.minimum), whole(d.maximum),
            kItemHiddenInteger);
    case Type::Scene:
        return std::make_unique<EffectItemScene>(&owner, name, whole(d.value));
    case Type::LayerRange:
        return std::make_unique<EffectItemLayerRange>(&owner, name, whole(d.value));
    case Type::Button:
        return std::make_unique<EffectItemButton>(&owner, name, EffectItemButton::Handler{}, d.left, d.right);
    case Type::YUV:
        return std::make_unique<EffectItemYUV>(&owner, name);
    case Type::Data:
        return std::make_unique<EffectItemData>(&owner, name, static_cast<size_t>(d.value));
    case Type::Group: {
        std::vector<EffectItemNumber*> members;
        for (int32_t i = d.first; i < d.first + d.count; ++i) {
            auto* number = i >= 0 && i < static_cast<int32_t>(made.size())
                ? dynamic_cast<EffectItemNumber*>(made[i].get()) : nullptr;
            if (!number)
                throw std::logic_error("item table: a group member is not an earlier number item");
            members.push_back(number);
        }
        return std::make_unique<EffectItemNumberGroup>(&owner, std::move(members), d.value != 0);
    }
    case Type::LayerObject: {
        auto item = std::make_unique<EffectItemLayerObject>(&owner, name, d.value, d.minimum, d.maximum, d.step);
        item->zeroText = d.text;
        return item;
    }
    case Type::Mask:
        return std::make_unique<EffectItemMaskSelect>(&owner, name);
    }
    throw std::logic_error("item table: unknown item type");
}

} // namespace

ItemTable::ItemTable(ItemList& owner, std::span<const ItemDecl> table)
{
    items.reserve(table.size());
    owner.reserve(owner.size() + table.size());
    for (const ItemDecl& d : table) {
        items.push_back(makeItem(owner, d, items));
        items.back()->notify = d.notify;
    }
    // A mask's length check follows it in the table.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].type == Type::Mask && table[i].first >= 0 && size_t(table[i].first) < items.size())
            static_cast<EffectItemMaskSelect&>(*items[i]).lengthCheck
                = dynamic_cast<EffectItemCheck*>(items[table[i].first].get());
}

ItemTable::~ItemTable() = default;

EffectItemNumber& ItemTable::number(size_t i) const { return get<EffectItemNumber>(i); }
EffectItemCheck& ItemTable::check(size_t i) const { return get<EffectItemCheck>(i); }
EffectItemSelect& ItemTable::select(size_t i) const { return get<EffectItemSelect>(i); }
EffectItemColor& ItemTable::color(size_t i) const { return get<EffectItemColor>(i); }
EffectItemInteger& ItemTable::integer(size_t i) const { return get<EffectItemInteger>(i); }
EffectItemText& ItemTable::text(size_t i) const { return get<EffectItemText>(i); }
EffectItemString& ItemTable::string(size_t i) const { return get<EffectItemString>(i); }
EffectItemFile& ItemTable::file(size_t i) const { return get<EffectItemFile>(i); }

} // namespace Effect
