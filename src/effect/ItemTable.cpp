/*
 * Builds an effect's items from its declaration table inside one pooled block and destroys them
 * again. The constructor adds up slotSize() over the table, takes the block, and lets makeItem()
 * construct each item in its own slot while count tracks how many exist. Table order matters: a
 * group picks up number items already built before it, while a mask is linked to its check only
 * once the whole table stands. The accessors at the end reach the items by table position.
 */
#include "effect/ItemTable.h"

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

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
#include "effect/ItemBlockPool.h"

namespace Effect {

namespace {

using Type = ItemDecl::Type;

// The bytes each declaration's item takes in the table's block; make() checks that the
// class it builds fits, so the two switches cannot drift apart unnoticed.
size_t slotSize(Type type)
{
    // There is no default case, so a compiler can warn when a new type is left out; a value
    // outside the enumeration falls through to the throw.
    switch (type) {
    case Type::Number:
    case Type::PlayPosition: return sizeof(EffectItemNumber);
    case Type::Check: return sizeof(EffectItemCheck);
    case Type::CheckButton: return sizeof(EffectItemCheckButton);
    case Type::CheckInteger: return sizeof(EffectItemCheckInteger);
    case Type::Text: return sizeof(EffectItemText);
    case Type::String: return sizeof(EffectItemString);
    case Type::File: return sizeof(EffectItemFile);
    case Type::Color:
    case Type::ColorOptional: return sizeof(EffectItemColor);
    case Type::Select: return sizeof(EffectItemSelect);
    case Type::SelectButton: return sizeof(EffectItemSelectButton);
    case Type::Font: return sizeof(EffectItemFontSelect);
    case Type::Figure: return sizeof(EffectItemFigureSelect);
    case Type::Integer:
    case Type::HiddenInteger: return sizeof(EffectItemInteger);
    case Type::Scene: return sizeof(EffectItemScene);
    case Type::LayerRange: return sizeof(EffectItemLayerRange);
    case Type::Button: return sizeof(EffectItemButton);
    case Type::YUV: return sizeof(EffectItemYUV);
    case Type::Data: return sizeof(EffectItemData);
    case Type::Group: return sizeof(EffectItemNumberGroup);
    case Type::LayerObject: return sizeof(EffectItemLayerObject);
    case Type::Mask: return sizeof(EffectItemMaskSelect);
    }
    throw std::logic_error("item table: unknown item type");
}

// Slots are aligned like a pointer, and make() refuses at compile time an item class that needs
// more.
constexpr size_t kSlotAlign = alignof(void*);

// The next multiple of kSlotAlign: with 8, a size of 20 becomes 24 and 24 stays 24.
size_t roundUp(size_t n) { return (n + kSlotAlign - 1) / kSlotAlign * kSlotAlign; }

// Builds one item in its reserved slot of the block.
class Slot {
public:
    // Only borrows the memory; the block belongs to the table.
    Slot(std::byte* at, size_t size) : at(at), size(size) {}
    template <class T, class... Args>
    T* make(Args&&... args)
    {
        static_assert(alignof(T) <= kSlotAlign);
        // size is the rounded slot, so the check catches a class that would run into the next
        // item.
        if (sizeof(T) > size)
            throw std::logic_error("item table: an item class does not fit its slot");
        // Placement new takes no memory of its own, so the item must be ended by an explicit
        // destructor call, as destroy() does, and not by delete.
        return ::new (static_cast<void*>(at)) T(std::forward<Args>(args)...);
    }
private:
    std::byte* at;
    size_t size;
};

// Picks the class by d.type and reads the shared fields as that type needs them: value may serve
// as a number, a whole number or a flag, where non-zero means true. made holds the madeCount items
// built so far; the Group case looks its members up there.
EffectItem* makeItem(Slot slot, ItemList& owner, const ItemDecl& d, EffectItem* const* made, size_t madeCount)
{
    const std::u16string name = d.name;
    // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. The value must fit in int32_t,
    // since converting a larger one is undefined.
    const auto whole = [](double v) { return static_cast<int32_t>(v); };
    switch (d.type) {
    case Type::Number: {
        auto item = slot.make<EffectItemNumber>(&owner, name, d.value, d.minimum, d.maximum, d.step);
        item->zeroText = d.text;
        return item;
    }
    case Type::PlayPosition:
        // Same class as Number, told apart by the kind constant; d.text is not used here.
        return slot.make<EffectItemNumber>(&owner, name, d.value, d.minimum, d.maximum, d.step, kItemPlayPosition);
    case Type::Check:
        return slot.make<EffectItemCheck>(&owner, name, d.value != 0);
    case Type::CheckButton:
        return slot.make<EffectItemCheckButton>(&owner, name, d.value != 0, d.left, d.right);
    case Type::CheckInteger:
        return slot.make<EffectItemCheckInteger>(&owner, name, d.value != 0);
    case Type::Text:
        // d.text may be null, in which case the item starts with an empty text.
        return slot.make<EffectItemText>(&owner, name, d.text ? d.text : u"");
    case Type::String:
        return slot.make<EffectItemString>(&owner, name, d.text ? d.text : u"");
    case Type::File:
        return slot.make<EffectItemFile>(&owner, name, d.filter, std::u16string{}, d.text);
    case Type::Color:
        return slot.make<EffectItemColor>(&owner, name, d.rgb, kItemColor);
    case Type::ColorOptional:
        return slot.make<EffectItemColor>(&owner, name, d.rgb, kItemColorOptional);
    case Type::Select:
        return slot.make<EffectItemSelect>(&owner, name, whole(d.value), d.list);
    case Type::SelectButton:
        return slot.make<EffectItemSelectButton>(&owner, name, whole(d.value), d.list, d.left, d.right);
    case Type::Font:
        return slot.make<EffectItemFontSelect>(&owner, name, d.text);
    case Type::Figure:
        return slot.make<EffectItemFigureSelect>(&owner, name, d.text);
    case Type::Integer:
        return slot.make<EffectItemInteger>(&owner, name, whole(d.value), whole(d.minimum), whole(d.maximum),
            kItemInteger, d.text);
    case Type::HiddenInteger:
        return slot.make<EffectItemInteger>(&owner, name, whole(d.value), whole(d.minimum), whole(d.maximum),
            kItemHiddenInteger);
    case Type::Scene:
        return slot.make<EffectItemScene>(&owner, name, whole(d.value));
    case Type::LayerRange:
        return slot.make<EffectItemLayerRange>(&owner, name, whole(d.value));
    case Type::Button:
        // The handler starts out empty; the declaration supplies only the two values left and
        // right.
        return slot.make<EffectItemButton>(&owner, name, EffectItemButton::Handler{}, d.left, d.right);
    case Type::YUV:
        return slot.make<EffectItemYUV>(&owner, name);
    case Type::Data:
        return slot.make<EffectItemData>(&owner, name, static_cast<size_t>(d.value));
    case Type::Group: {
        std::vector<EffectItemNumber*> members;
        // first and count name a run of table positions: first 2 and count 3 take items 2, 3 and
        // 4, so at least five items must exist already.
        for (int32_t i = d.first; i < d.first + d.count; ++i) {
            // The range test comes before made[i] is read. A position outside it and an item of
            // another class both end as null and stop the build below.
            auto* number = i >= 0 && i < static_cast<int32_t>(madeCount)
                ? dynamic_cast<EffectItemNumber*>(made[i]) : nullptr;
            if (!number)
                throw std::logic_error("item table: a group member is not an earlier number item");
            members.push_back(number);
        }
        return slot.make<EffectItemNumberGroup>(&owner, std::move(members), d.value != 0);
    }
    case Type::LayerObject: {
        auto item = slot.make<EffectItemLayerObject>(&owner, name, d.value, d.minimum, d.maximum, d.step);
        item->zeroText = d.text;
        return item;
    }
    // Its lengthCheck is filled in by the constructor's last loop, because the check comes later
    // in the table and does not exist yet.
    case Type::Mask:
        return slot.make<EffectItemMaskSelect>(&owner, name);
    }
    throw std::logic_error("item table: unknown item type");
}

} // namespace

// When this returns, items[i] is the item of table[i] and count equals the table's size.
ItemTable::ItemTable(ItemList& owner, std::span<const ItemDecl> table)
{
    // One block holds the item pointers and then every item, in table order: an effect
    // is made for each object of a project, and one allocation per item added up.
    const size_t pointerBytes = roundUp(table.size() * sizeof(EffectItem*));
    // Items start right behind the pointer array: three declarations with 8-byte pointers put the
    // first item at offset 24. The sum here and the offsets below must use the same rounding, or
    // the last items would pass the end of the block.
    size_t bytes = pointerBytes;
    for (const ItemDecl& d : table)
        bytes += roundUp(slotSize(d.type));
    block = static_cast<std::byte*>(ItemBlockPool::allocate(bytes));
    // Kept because release() needs the same size again to find the block's free list.
    blockBytes = bytes;
    items = reinterpret_cast<EffectItem**>(block);
    owner.reserve(owner.size() + table.size());
    try {
        size_t offset = pointerBytes;
        for (const ItemDecl& d : table) {
            const size_t size = roundUp(slotSize(d.type));
            EffectItem* item = makeItem(Slot(block + offset, size), owner, d, items, count);
            // Counted only after makeItem() has returned, so destroy() does not touch an item
            // whose constructor threw.
            items[count++] = item;
            item->notify = d.notify;
            offset += size;
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the finished
        // items and the block are given back here before the error goes on.
        destroy();
        throw;
    }
    // A mask's length check follows it in the table.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].type == Type::Mask && table[i].first >= 0 && size_t(table[i].first) < count)
            static_cast<EffectItemMaskSelect&>(*items[i]).lengthCheck
                = dynamic_cast<EffectItemCheck*>(items[table[i].first]);
}

ItemTable::~ItemTable() { destroy(); }

void ItemTable::destroy()
{
    // Last built goes first, so a group ends before the number items it points to.
    while (count > 0)
        items[--count]->~EffectItem();
    // Must follow the loop, since items points into this same block.
    ItemBlockPool::release(block, blockBytes);
    // With the pointer null and count at 0, a further call does nothing, as release() returns at
    // once on null.
    block = nullptr;
    items = nullptr;
}

// In this and the following accessors, i is the position in the declaration table, and the caller
// must choose the accessor that matches the type declared there.
EffectItemNumber& ItemTable::number(size_t i) const { return get<EffectItemNumber>(i); }
EffectItemCheck& ItemTable::check(size_t i) const { return get<EffectItemCheck>(i); }
EffectItemSelect& ItemTable::select(size_t i) const { return get<EffectItemSelect>(i); }
EffectItemColor& ItemTable::color(size_t i) const { return get<EffectItemColor>(i); }
EffectItemInteger& ItemTable::integer(size_t i) const { return get<EffectItemInteger>(i); }
EffectItemText& ItemTable::text(size_t i) const { return get<EffectItemText>(i); }
EffectItemString& ItemTable::string(size_t i) const { return get<EffectItemString>(i); }
EffectItemFile& ItemTable::file(size_t i) const { return get<EffectItemFile>(i); }

} // namespace Effect
