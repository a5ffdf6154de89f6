#pragma once
// The palettes of the default folder and the preset colours made of their named entries.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "effect/PaletteDefine.h"
#include "effect/PresetColorDefine.h"

namespace Effect {

class PaletteManager {
public:
    explicit PaletteManager(std::u16string folder = u"%Default%");

    // Clears the table, registers every "*.palette" file, makes "default" when none was
    // registered, then rebuilds the preset colours.
    void loadPalettes();
    void registerPalette(const std::u16string& path);
    void reloadPresetColor();
    std::vector<PaletteDefine*> getPaletteList() const;
    std::vector<PresetColorDefine*> getPresetColorList() const;
    std::vector<const std::u16string*> getPresetColorLabels() const;
    // Names (or, with null, unnames) one entry; the name leaves every other entry first.
    void setEntryName(Palette& palette, size_t index, const std::u16string* name);
    // Saves to "<folder>/<name>.palette"; a failure shows the error box and is not passed on.
    // Returns whether it was saved.
    bool savePalette(const Palette& palette);
    PaletteDefine* find(const std::u16string& name) const;
    // The palette registered first (folder listing order, then "default"); none when empty.
    PaletteDefine* first() const;
    std::u16string paletteFilePath(std::u16string_view name) const;

    // Runs the rebuild of the preset colours after an entry was named, inside an edit
    // transaction (render threads read the preset colours under the edit lock), so that what
    // shows preset colours is redrawn; start-up installs it. Unset, the rebuild runs directly.
    std::function<void(const std::function<void()>& rebuild)> onPresetColorsChanged;

private:
    void createDefaultPalette();

    std::unordered_map<std::u16string, std::unique_ptr<PaletteDefine>> palettes;
    // The keys in registration order: the hash order of the table is no order at all.
    std::vector<std::u16string> registered;
    std::unordered_map<std::u16string, std::unique_ptr<PresetColorDefine>> presetColors;
    int32_t presetCounter = 0;
    std::u16string folder;
};

} // namespace Effect
