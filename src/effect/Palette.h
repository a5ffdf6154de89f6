#pragma once
// A palette: 64 colours, any of which may carry a name (a named entry becomes a preset
// colour). Kept as "<name>.palette" in the default folder.
#include <array>
#include <string>
#include <vector>

namespace Effect {

struct PaletteEntry {
    std::array<float, 4> colour{0, 0, 0, 1};
    std::u16string name;
};

struct Palette {
    static constexpr size_t kEntryCount = 64;
    std::u16string name;
    std::vector<PaletteEntry> entries = std::vector<PaletteEntry>(kEntryCount);
};

} // namespace Effect
