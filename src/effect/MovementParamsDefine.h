#pragma once
// One easing preset: a named time-control curve the user picks for an item (section
// "Params", key = its name).
#include <vector>

#include "effect/MenuDefineBase.h"

namespace Effect {

class MovementParamsDefine : public Menu::MenuDefineBase {
public:
    MovementParamsDefine(std::u16string name, std::vector<double> params, int32_t order);

    const std::u16string& getName() const override { return name; }
    const std::vector<double>& getParams() const { return params; }

    // Writes a preset file of one line "params=v1,v2,..." (CR LF), atomically.
    static void saveMovementParamsFile(const std::u16string& path, const std::vector<double>& values);
    // The entries (key, value) of a preset file, in file order; none when it cannot be read.
    static std::vector<std::pair<std::string, std::string>> readEntries(const std::u16string& path);
    // A curve text: decimal numbers separated by commas; empty text, an empty curve.
    // A number that does not parse throws std::invalid_argument.
    static std::vector<double> parseCurve(std::string_view text);

private:
    std::u16string name;
    std::vector<double> params;
};

} // namespace Effect
