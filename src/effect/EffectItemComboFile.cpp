/*
 * Holds a choice that is either an entry of a shared list or a file path, and builds the figure
 * choice on top of it. Three fields carry the state: selected is an entry's value or -1 for a
 * file, path is the file, and unlisted is a name kept only for writing back. Each way of choosing
 * an entry or a file sets selected and path together and clears unlisted, because toString looks
 * at unlisted first and would otherwise write the old name. Items hold the address of the list,
 * not a copy.
 */
#include "effect/EffectItemComboFile.h"

#include <stdexcept>

#include "effect/EffectItemFile.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

EffectItemComboFile::EffectItemComboFile(ItemList* owner, std::u16string name, const SharedList* list,
    const std::u16string* filter, int32_t selected, uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), list(list), filter(filter), selected(selected)
{
}

void EffectItemComboFile::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemComboFile>(other);
    selected = o.selected;
    path = o.path;
    unlisted = o.unlisted;
}

bool EffectItemComboFile::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemComboFile>(other);
    return selected == o.selected && path == o.path && unlisted == o.unlisted;
}

std::unique_ptr<EffectItem> EffectItemComboFile::clone() const
{
    auto copy = std::make_unique<EffectItemComboFile>(nullptr, name, list, filter, selected, kind);
    copy->path = path;
    copy->unlisted = unlisted;
    copy->notify = notify;
    return copy;
}

std::string EffectItemComboFile::toString() const
{
    if (!unlisted.empty())
        return System::WideToUtf8(unlisted);
    // A chosen value that the list lacks is written as the list's first entry, with a warning;
    // selected itself stays as it is. With no list, or an empty one, the path is written instead.
    if (selected >= 0 && list && list->containsValue(selected))
        return System::WideToUtf8(list->nameOf(selected));
    if (selected >= 0 && list && !list->empty()) {
        System::Log::warn("Effect::EffectItemComboFile::toString", "entry %d of [%s] is not in its list.", selected,
            nameUtf8().c_str());
        return System::WideToUtf8(list->nameOf(list->firstValue()));
    }
    return System::WideToUtf8(singleLine(path));
}

void EffectItemComboFile::fromString(std::string_view text)
{
    const std::u16string wide = System::Utf8ToWide(text);
    // The list is asked before the "." test, so an entry whose own name contains a dot is still
    // read as an entry and not as a file.
    if (list && list->contains(wide)) {
        path.clear();
        unlisted.clear();
        selected = list->valueOf(wide);
        if (!list->containsValue(selected))
            selected = list->firstValue();
        return;
    }
    if (wide.empty())
        throw std::invalid_argument("no figure or file named.");
    if (wide.find(u'.') != std::u16string::npos) {
        path = storedPath(wide);
        unlisted.clear();
        selected = -1;
        return;
    }
    // selected and path are left alone here, so the item goes on drawing its previous choice while
    // the read name is what gets saved.
    unlisted = singleLine(wide);
}

void EffectItemComboFile::fromPloString(std::string_view text, std::u16string_view, std::u16string_view, bool)
{
    int32_t number = 0;
    // Only texts of up to two characters can be a legacy number: "12" may choose entry 12, while
    // "123" goes to fromString and is read as a name.
    if (text.size() <= 2 && parseLegacyChoice(text, number)) {
        // A number chooses from the list; without one there is nothing it could name, and
        // an empty choice could not be written back.
        if (!list || list->empty())
            throw std::invalid_argument("no figure or file named.");
        selected = list->containsValue(number) ? number : list->firstValue();
        path.clear();
        unlisted.clear();
        return;
    }
    fromString(text);
}

const std::u16string* EffectItemComboFile::getFilePath() const
{
    return &path;
}

void EffectItemComboFile::setFilePath(const std::u16string& newPath)
{
    // An empty path changes nothing, so the current entry or file stays chosen.
    if (newPath.empty())
        return;
    path = storedPath(newPath);
    unlisted.clear();
    selected = -1;
}

namespace {
PublishedList& figureList()
{
    // Built on first use, so items constructed during static initialisation already find it, and
    // its address stays the same for the rest of the run.
    static PublishedList list;
    return list;
}
} // namespace

void EffectItemFigureSelect::setFigureList(std::shared_ptr<const SharedList> list)
{
    figureList().publish(std::move(list));
}

const EffectItemSelect::SharedList& EffectItemFigureSelect::getFigureList()
{
    return figureList().get();
}

// A figure is drawn from an SVG document only: the file dialog offers those first.
const std::u16string& EffectItemFigureSelect::figureFilter() { return System::FileName::svgFilter(); }

EffectItemFigureSelect::EffectItemFigureSelect(ItemList* owner, std::u16string name, const char16_t* figureName,
    uint8_t kind)
    : EffectItemComboFile(owner, std::move(name), &getFigureList(), &figureFilter(), 1, kind)
{
    // The base constructor has already set selected to 1, so returning here leaves figure 1
    // chosen.
    if (!figureName)
        return;
    if (list->contains(figureName)) {
        selected = list->valueOf(figureName);
        return;
    }
    const std::u16string wide = figureName;
    // Unlike fromString, an unknown name without a dot is not kept in unlisted: only the warning
    // mentions it and selected stays 1.
    if (wide.find(u'.') != std::u16string::npos) {
        path = storedPath(wide);
        selected = -1;
    }
    System::Log::warn("Effect::EffectItemFigureSelect::EffectItemFigureSelect", "figure [%s] is not available.",
        System::WideToUtf8(wide).c_str());
}

} // namespace Effect
