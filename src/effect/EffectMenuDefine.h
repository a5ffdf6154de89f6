#pragma once
// The entries that the object and filter menus list: every registered effect kind and every
// object or effect alias file.
#include <cstdint>

#include "effect/MenuDefineBase.h"

namespace Effect {

class EffectBase;

class EffectMenuDefine : public Menu::MenuDefineBase {
public:
    enum : uint8_t { kObjectAlias = 100, kEffectAlias = 101 };

    using Menu::MenuDefineBase::MenuDefineBase;

    // 1 input, 2 output, 3 filter, 4 control, 100 object alias, 101 effect alias.
    virtual uint8_t getType() const = 0;
    // 0 while an alias file's effect is not known.
    virtual uint8_t getMedia() = 0;
    virtual uint8_t getObjectKind() = 0;
    virtual bool isDefineOf(const EffectBase& effect) const = 0;
};

} // namespace Effect
