#pragma once
// A named palette entry offered as a preset colour (section "Color", key = its name).
#include <array>

#include "effect/MenuDefineBase.h"

namespace Effect {

class PresetColorDefine : public Menu::MenuDefineBase {
public:
    PresetColorDefine(std::u16string name, std::array<float, 4> colour, int32_t order)
        : Menu::MenuDefineBase("Color", name, u"", order), colour(colour), name(std::move(name)) {}

    const std::u16string& getName() const override { return name; }
    const std::array<float, 4>& getColour() const { return colour; }

private:
    std::array<float, 4> colour;
    std::u16string name;
};

} // namespace Effect
