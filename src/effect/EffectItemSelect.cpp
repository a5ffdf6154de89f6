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

void EffectItemSelect::SharedList::add(int32_t value, const char16_t* name)
{
    if (!entries.emplace(value, name).second)
        return;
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

void EffectItemSelect::fromString(std::string_view text)
{
    if (!list)
        return;
    const std::u16string wide = System::Utf8ToWide(text);
    if (!list->contains(wide))
        return;
    value = list->valueOf(wide);
    if (!list->containsValue(value))
        value = list->firstValue();
}

void EffectItemSelect::fromPloString(std::string_view text, std::u16string_view, std::u16string_view, bool)
{
    int32_t number = 0;
    if (text.size() <= 2 && parseLegacyChoice(text, number)) {
        if (list)
            value = list->containsValue(number) ? number : list->firstValue();
        return;
    }
    fromString(text);
}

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

namespace {
struct FontListState {
    std::shared_ptr<const EffectItemSelect::SharedList> list = std::make_shared<EffectItemSelect::SharedList>();
    int32_t defaultPosition = 0;
};
FontListState& fontState()
{
    static FontListState state;
    return state;
}
} // namespace

void EffectItemFontSelect::setFontList(std::shared_ptr<const SharedList> list, int32_t defaultPosition)
{
    fontState().list = list ? std::move(list) : std::make_shared<SharedList>();
    fontState().defaultPosition = defaultPosition;
}

const EffectItemSelect::SharedList& EffectItemFontSelect::getFontList()
{
    return *fontState().list;
}

int32_t EffectItemFontSelect::defaultFontPosition()
{
    return fontState().defaultPosition;
}

EffectItemFontSelect::EffectItemFontSelect(ItemList* owner, std::u16string name, const char16_t* fontName)
    : EffectItemSelect(owner, std::move(name), defaultFontPosition(), fontState().list, kItemFont)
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

} // namespace Effect
