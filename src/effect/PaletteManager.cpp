/*
 * Loads palette files into a table keyed by file name and derives the preset colours from the
 * entries that have a name. loadPalettes registers the files, adds the fallback default and
 * rebuilds the preset colours, in that order; later renames go through setEntryName, which saves
 * what it touched and asks for another rebuild. The tables own their defines, while find, first
 * and the list methods hand out plain pointers, which end with the next load or, for preset
 * colours, the next rebuild.
 */
#include "effect/PaletteManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "effect/SafeName.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/StartupTables.h"
#include "system/Text.h"

namespace Effect {

PaletteManager::PaletteManager(std::u16string folder) : folder(std::move(folder)) {}

std::u16string PaletteManager::paletteFilePath(std::u16string_view name) const
{
    return SafeName::filePath(folder, name, u"palette");
}

void PaletteManager::loadPalettes()
{
    palettes.clear();
    registered.clear();
    const std::u16string expanded = System::FileName::expand(folder);
    for (const auto& file : System::File::findFiles(SafeName::inFolder(expanded, u"*.palette"), &expanded))
        registerPalette(file.path);
    if (palettes.empty())
        createDefaultPalette();
    reloadPresetColor();
}

void PaletteManager::registerPalette(const std::u16string& rawPath)
{
    const std::u16string path = System::FileName::expand(rawPath);
    // Key and palette name come from the path, not from the file's text; savePalette builds its
    // path from that name again.
    const std::u16string key = System::FileName::getBaseName(path);
    try {
        std::vector<PaletteEntry> entries;
        if (!PaletteDefine::readPaletteFile(path, entries))
            return;
        // The palette registered first keeps the key; the later one is reported and left out of
        // both the table and the registration order.
        if (palettes.count(key)) {
            System::showErrorBox(System::formatText("Failed to register palette. [%s]\n\n%s",
                System::WideToUtf8(key).c_str(), "Duplicate params with the same key exist."));
            return;
        }
        auto palette = std::make_shared<Palette>();
        palette->name = key;
        palette->entries = std::move(entries);
        palettes.emplace(key, std::make_unique<PaletteDefine>(std::move(palette)));
        registered.push_back(key);
        System::Log::infoWide("Effect::PaletteManager::registerPalette",
            System::formatText("register palette [%s]", System::WideToUtf8(key).c_str()));
    } catch (const std::exception& e) {
        // Caught per file, so one that throws is reported and loadPalettes goes on to the next.
        System::showErrorBox(System::formatText("Failed to register palette. [%s]\n\n%s",
            System::WideToUtf8(path).c_str(), e.what()));
    }
}

void PaletteManager::createDefaultPalette()
{
    auto palette = std::make_shared<Palette>();
    palette->name = u"default";
    // Eight shades of each named colour, from full strength down to an eighth.
    const auto& colours = System::StartupTables::namedColors;
    for (size_t k = 0; k < colours.size(); ++k)
        for (size_t j = 0; j < 8; ++j) {
            // Colour k takes the eight entries from k * 8 on, so 64 entries hold at most eight
            // colours. For k = 1 and j = 2 this is entry 10, at (8 - 2) / 8 = 0.75 of the full
            // colour.
            PaletteEntry& entry = palette->entries[k * 8 + j];
            for (int c = 0; c < 3; ++c)
                entry.colour[c] = static_cast<float>((8 - double(j)) / 8 * colours[k].rgba[size_t(c)]);
            entry.colour[3] = 1;
            if (j == 0)
                entry.name = colours[k].name;
        }
    palettes.emplace(palette->name, std::make_unique<PaletteDefine>(palette));
    // The palette is usable from here on, whichever way the file part below ends.
    registered.push_back(palette->name);
    // A "default" file that exists but could not be read is the user's: it is not replaced.
    std::u16string path;
    try {
        path = paletteFilePath(palette->name);
    } catch (const std::exception&) {
        return;
    }
    if (System::File::exists(path)) {
        System::Log::warn("Effect::PaletteManager::loadPalettes", "palette file kept as it is: %s",
            System::WideToUtf8(path).c_str());
        return;
    }
    savePalette(*palette);
}

void PaletteManager::reloadPresetColor()
{
    presetColors.clear();
    // Palettes in name order, so the default orders do not depend on the table's layout.
    for (const PaletteDefine* define : getPaletteList())
        for (const PaletteEntry& entry : define->get().entries) {
            if (entry.name.empty())
                continue;
            // A number is also used up by an entry whose name is already present, and the counter
            // runs on between rebuilds: three named entries get 0, 1, 2 at first and 3, 4, 5 after
            // the next rebuild.
            const int32_t order = presetCounter++;
            // For a name used twice the first holder wins: the palette that sorts first, then the
            // lower index.
            if (!presetColors.count(entry.name)) {
                try {
                    presetColors.emplace(entry.name, std::make_unique<PresetColorDefine>(entry.name, entry.colour, order));
                } catch (const std::exception& e) {
                    System::Log::warn("Effect::PaletteManager::reloadPresetColor", "preset color skipped. (%s)",
                        e.what());
                    continue;
                }
            }
            System::Log::infoWide("Effect::PaletteManager::reloadPresetColor",
                System::formatText("register preset color [%s]", System::WideToUtf8(entry.name).c_str()));
        }
}

std::vector<PaletteDefine*> PaletteManager::getPaletteList() const
{
    std::vector<PaletteDefine*> list;
    for (const auto& [key, define] : palettes)
        list.push_back(define.get());
    std::sort(list.begin(), list.end(),
        [](const PaletteDefine* a, const PaletteDefine* b) { return a->get().name < b->get().name; });
    return list;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList() const
{
    std::vector<PresetColorDefine*> list;
    for (const auto& [key, define] : presetColors)
        list.push_back(define.get());
    Menu::sortByOrder(list);
    return list;
}

std::vector<const std::u16string*> PaletteManager::getPresetColorLabels() const
{
    return Menu::distinctLabels(getPresetColorList());
}

PaletteDefine* PaletteManager::find(const std::u16string& name) const
{
    const auto it = palettes.find(name);
    return it == palettes.end() ? nullptr : it->second.get();
}

PaletteDefine* PaletteManager::first() const
{
    for (const std::u16string& key : registered)
        if (PaletteDefine* define = find(key))
            return define;
    return nullptr;
}

bool PaletteManager::savePalette(const Palette& palette)
{
    try {
        // paletteFilePath throws for a name that cannot be a file name, so it stands inside the
        // try and ends in the same error box as a failed write.
        PaletteDefine::savePaletteFile(paletteFilePath(palette.name), palette.entries);
        return true;
    } catch (const std::exception& e) {
        System::Log::warn("Effect::PaletteManager::savePalette", "%s", e.what());
        System::showErrorBox(u"パレットの保存に失敗しました");
        return false;
    }
}

void PaletteManager::setEntryName(Palette& palette, size_t index, const std::u16string* name)
{
    if (index >= palette.entries.size())
        return;
    // The name becomes a key of the settings file and a field of the palette line.
    if (name && (!SafeName::isSectionKey(*name) || name->find(u'|') != std::u16string::npos))
        throw std::invalid_argument("palette entry name cannot be stored: " + System::WideToUtf8(*name));
    if (name) {
        // Done before the new name is set, or the loop would clear it again. Other palettes that
        // lose the name are saved at once; the one being edited is saved below, after its entry
        // has changed.
        for (const auto& [key, define] : palettes) {
            Palette& other = define->get();
            bool changed = false;
            for (PaletteEntry& entry : other.entries)
                if (entry.name == *name) {
                    entry.name.clear();
                    changed = true;
                }
            if (changed && &other != &palette)
                savePalette(other);
        }
        palette.entries[index].name = *name;
    } else {
        palette.entries[index].name.clear();
    }
    savePalette(palette);
    // Passed as a function so that the callback decides when the rebuild runs. It must run while
    // this manager still exists, because the lambda holds this.
    const auto rebuild = [this] { reloadPresetColor(); };
    if (onPresetColorsChanged)
        onPresetColorsChanged(rebuild);
    else
        rebuild();
}

} // namespace Effect
