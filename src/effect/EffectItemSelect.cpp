/*
 * Holds a choice as a number but saves and loads it as the entry's name, with a shared list
 * translating both ways. Loading goes through selectName, and a name the list lacks raises an
 * error, except that a font item keeps it aside and writes it back. Short numeric texts of legacy
 * files select by value instead. The font list sits at a fixed address and is filled by
 * publishing, so items made earlier see the new entries.
 */
#include "effect/EffectItemSelect.h"

#include <stdexcept>

#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

EffectItemSelect::SharedList::SharedList(std::initializer_list<std::pair<int32_t, const char16_t*>> list)
{
    for (const auto& [value, name] : list)
        add(value, name);
}

// Entries hold bare pointers into the name strings, so strings and list live in one shared block.
// The returned pointer addresses the list but shares ownership of the whole block, which keeps the
// names alive as long as anyone holds the list.
std::shared_ptr<const EffectItemSelect::SharedList> EffectItemSelect::SharedList::fromNames(
    std::vector<std::u16string> names)
{
    struct Owned {
        std::vector<std::u16string> names;
        SharedList list;
    };
    auto owned = std::make_shared<Owned>();
    owned->names = std::move(names);
    // Built in one pass: a system may have thousands of fonts.
    SharedList& list = owned->list;
    for (size_t i = 0; i < owned->names.size(); ++i)
        list.entries.emplace_hint(list.entries.end(), static_cast<int32_t>(i), owned->names[i].c_str());
    list.names.reserve(list.entries.size());
    // Values come in ascending order and emplace never replaces, so a repeated name keeps its
    // lowest value: for A, B, A the name A gives 0, while entry 2 still exists.
    for (const auto& [value, name] : list.entries)
        list.names.emplace(name, value);
    return std::shared_ptr<const SharedList>(owned, &owned->list);
}

// Only the pointer is stored in entries, so the text must outlive the list.
void EffectItemSelect::SharedList::add(int32_t value, const char16_t* name)
{
    if (!entries.emplace(value, name).second)
        return;
    // Rebuilt from the sorted entries so that the lowest value wins whatever the order of adding:
    // after 5 and then 2 under one name, the name must give 2, and a plain emplace would leave 5.
    names.clear();
    for (const auto& [v, n] : entries)
        names.emplace(n, v);
}

bool EffectItemSelect::SharedList::contains(std::u16string_view name) const
{
    return names.count(std::u16string(name)) != 0;
}

int32_t EffectItemSelect::SharedList::valueOf(std::u16string_view name) const
{
    const auto it = names.find(std::u16string(name));
    if (it == names.end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return it->second;
}

const char16_t* EffectItemSelect::SharedList::nameOf(int32_t value) const
{
    const auto it = entries.find(value);
    if (it == entries.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

bool parseLegacyChoice(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    // Empty text, spaces alone or a lone sign hold no digits and are not a number.
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return System::NumberText::parseInt(text, value);
}

EffectItemSelect::EffectItemSelect(ItemList* owner, std::u16string name, int32_t value, const SharedList* list,
    uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), list(list), value(value)
{
}

// Members are initialised in declaration order, and list is declared before listOwner, so get()
// runs before the pointer is moved away. Swapping the declarations would leave list null.
EffectItemSelect::EffectItemSelect(ItemList* owner, std::u16string name, int32_t value,
    std::shared_ptr<const SharedList> shared, uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), list(shared.get()), value(value), listOwner(std::move(shared))
{
}

void EffectItemSelect::copyFrom(const EffectItem& other)
{
    value = same<EffectItemSelect>(other).value;
}

bool EffectItemSelect::equals(const EffectItem& other) const
{
    return value == same<EffectItemSelect>(other).value;
}

std::unique_ptr<EffectItem> EffectItemSelect::clone() const
{
    std::unique_ptr<EffectItemSelect> copy;
    if (listOwner)
        copy = std::make_unique<EffectItemSelect>(nullptr, name, value, listOwner, kind);
    else
        copy = std::make_unique<EffectItemSelect>(nullptr, name, value, list, kind);
    copy->notify = notify;
    return copy;
}

// A value missing from the list shows as the first entry, but the value itself is not corrected:
// 99 in the blend mode list reads as the name of entry 0 and stays 99.
const char16_t* EffectItemSelect::selectedName() const
{
    if (!list || list->empty())
        return u"";
    if (list->containsValue(value))
        return list->nameOf(value);
    return list->nameOf(list->firstValue());
}

std::string EffectItemSelect::toString() const
{
    if (list && !list->empty() && !list->containsValue(value))
        System::Log::warn("Effect::EffectItemSelect::toString", "select value %d of [%s] is not in its list.", value,
            nameUtf8().c_str());
    return System::WideToUtf8(selectedName());
}

namespace {
// A choice text names no entry: the reader keeps the item as it was and says which item.
std::invalid_argument unlistedChoice(std::string_view text)
{
    return std::invalid_argument("not a listed choice: [" + std::string(text) + "]");
}
} // namespace

bool EffectItemSelect::selectName(const std::u16string& entry)
{
    if (!list || !list->contains(entry))
        return false;
    value = list->valueOf(entry);
    if (!list->containsValue(value))
        value = list->firstValue();
    return true;
}

void EffectItemSelect::fromString(std::string_view text)
{
    if (!selectName(System::Utf8ToWide(text)))
        throw unlistedChoice(text);
}

void EffectItemSelect::fromPloString(std::string_view text, std::u16string_view, std::u16string_view, bool)
{
    int32_t number = 0;
    // The length is in bytes. With the blend mode list "12" selects entry 12, "13" is not listed
    // and falls back to 0, and "012" is looked up as a name and raises.
    if (text.size() <= 2 && parseLegacyChoice(text, number)) {
        // An empty list has nothing a number could choose, and no name to write back.
        if (list && list->empty())
            throw unlistedChoice(text);
        if (list)
            value = list->containsValue(number) ? number : list->firstValue();
        return;
    }
    fromString(text);
}

// The names are what projects store and the numbers are what legacy texts select by, so changing
// either alters how existing files load.
const EffectItemSelect::SharedList& EffectItemSelect::blendModeList()
{
    static const SharedList list{
        {0, u"通常"},
        {1, u"加算"},
        {2, u"減算"},
        {3, u"乗算"},
        {4, u"スクリーン"},
        {5, u"オーバーレイ"},
        {6, u"比較(明)"},
        {7, u"比較(暗)"},
        {8, u"輝度"},
        {9, u"色差"},
        {10, u"陰影"},
        {11, u"明暗"},
        {12, u"差分"},
    };
    return list;
}

void PublishedList::publish(std::shared_ptr<const EffectItemSelect::SharedList> source)
{
    // The new entries are in place before the names they replace go.
    list = source ? *source : EffectItemSelect::SharedList();
    // The copied entries still point at strings owned by the source, so it is held here for as
    // long as they are in use.
    owner = std::move(source);
}

namespace {
struct FontListState {
    PublishedList list;
    int32_t defaultPosition = 0;
};
// Created on first call, so other static objects can take the list's address during their own
// initialisation.
FontListState& fontState()
{
    static FontListState state;
    return state;
}
} // namespace

// The position is used directly as an item's value, so it has to be a value of the published list.
// Items that already exist keep the value they have.
void EffectItemFontSelect::setFontList(std::shared_ptr<const SharedList> list, int32_t defaultPosition)
{
    fontState().list.publish(std::move(list));
    fontState().defaultPosition = defaultPosition;
}

const EffectItemSelect::SharedList& EffectItemFontSelect::getFontList()
{
    return fontState().list.get();
}

int32_t EffectItemFontSelect::defaultFontPosition()
{
    return fontState().defaultPosition;
}

EffectItemFontSelect::EffectItemFontSelect(ItemList* owner, std::u16string name, const char16_t* fontName)
    : EffectItemSelect(owner, std::move(name), defaultFontPosition(), &getFontList(), kItemFont)
{
    if (!fontName)
        return;
    if (list->contains(fontName)) {
        value = list->valueOf(fontName);
        return;
    }
    System::Log::warn("Effect::EffectItemFontSelect::EffectItemFontSelect", "font [%s] is not installed.",
        System::WideToUtf8(fontName).c_str());
}

void EffectItemFontSelect::copyFrom(const EffectItem& other)
{
    EffectItemSelect::copyFrom(other);
    unlisted = same<EffectItemFontSelect>(other).unlisted;
}

bool EffectItemFontSelect::equals(const EffectItem& other) const
{
    return EffectItemSelect::equals(other) && unlisted == same<EffectItemFontSelect>(other).unlisted;
}

std::unique_ptr<EffectItem> EffectItemFontSelect::clone() const
{
    // Built without a font name, so no lookup or warning happens; the default list and position it
    // starts with are replaced by the lines below.
    auto copy = std::make_unique<EffectItemFontSelect>(nullptr, name);
    copy->list = list;
    copy->listOwner = listOwner;
    copy->copyFrom(*this);
    copy->notify = notify;
    return copy;
}

std::string EffectItemFontSelect::toString() const
{
    return unlisted.empty() ? EffectItemSelect::toString() : System::WideToUtf8(unlisted);
}

void EffectItemFontSelect::fromString(std::string_view text)
{
    const std::u16string wide = singleLine(System::Utf8ToWide(text));
    if (selectName(wide)) {
        unlisted.clear();
        return;
    }
    // Raised before anything is assigned, since an empty unlisted means that the list entry
    // counts.
    if (wide.empty())
        throw unlistedChoice(text);
    // The value keeps its earlier selection; toString and fontName look at unlisted first.
    unlisted = wide;
}

void EffectItemFontSelect::fromPloString(std::string_view text, std::u16string_view key,
    std::u16string_view effectName, bool converted)
{
    int32_t number = 0;
    // The base class handles a number without touching unlisted, which would otherwise go on
    // hiding the new selection. A name comes back through the virtual fromString, which sets or
    // clears it there.
    if (text.size() <= 2 && parseLegacyChoice(text, number))
        unlisted.clear();
    EffectItemSelect::fromPloString(text, key, effectName, converted);
}

std::u16string EffectItemFontSelect::fontName() const
{
    return unlisted.empty() ? std::u16string(selectedName()) : unlisted;
}

} // namespace Effect
