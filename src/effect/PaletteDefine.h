#pragma once
// The palette table's entry, and the palette file format: lines "index=rrggbb|name",
// read as UTF-8 (LF, CR tolerated, ";" comments), written with CR LF.
#include <memory>

#include "effect/Palette.h"

namespace Effect {

class PaletteDefine {
public:
    explicit PaletteDefine(std::shared_ptr<Palette> palette) : palette(std::move(palette)) {}

    Palette& get() const { return *palette; }
    const std::shared_ptr<Palette>& pointer() const { return palette; }

    // Writes all 64 entries atomically; failures throw.
    static void savePaletteFile(const std::u16string& path, const std::vector<PaletteEntry>& entries);
    // The entries of a palette file (64, unset ones opaque black); false when it cannot be
    // read. Lines that do not parse are skipped.
    static bool readPaletteFile(const std::u16string& path, std::vector<PaletteEntry>& entries);
    // One line; false when it does not set an entry.
    static bool parseLine(std::string_view line, size_t& index, PaletteEntry& entry);
    static std::string formatLine(size_t index, const PaletteEntry& entry);

private:
    std::shared_ptr<Palette> palette;
};

} // namespace Effect
