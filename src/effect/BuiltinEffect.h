#pragma once
// The common base of the built-in effect kinds: the effect header and the items of the
// kind's parameter table, and the clone that every kind makes the same way (a fresh
// instance through the constructor; the framework copies item values where it needs them).
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectKind.h"
#include "effect/EffectService.h"
#include "effect/EffectItemNumber.h"
#include "effect/ItemTable.h"
#include "effect/MovementBase.h"

namespace Effect {

// Base is EffectBase or one of the handle bases (which take the same header arguments).
template <class T, class Base = EffectBase>
class BuiltinEffect : public Base {
public:
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<T>(); }

protected:
    BuiltinEffect(const char16_t* name, uint8_t type, uint8_t media, uint8_t objectKind, const char16_t* category,
        std::span<const ItemDecl> itemTable)
        : Base(name, type, media, objectKind, category), table(this->items, itemTable)
    {
    }

    // The playback position of a media input moves over its played range.
    void usePlayRange(size_t index)
    {
        table.number(index).setMovement(MovementBase::find(u"再生範囲"));
    }

    ItemTable table;
};

// A table made of shared leading rows and an effect's own rows behind them.
inline std::vector<ItemDecl> joinRows(std::span<const ItemDecl> leading, std::initializer_list<ItemDecl> own)
{
    std::vector<ItemDecl> rows(leading.begin(), leading.end());
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// The registration function of a kind's definition record.
template <class T>
void registerBuiltin(EffectService& service)
{
    service.registerEffect<T>();
}

} // namespace Effect
