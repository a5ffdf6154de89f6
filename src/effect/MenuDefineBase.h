#pragma once
// An entry of the user-orderable menus (effects, aliases, movements, easing presets,
// preset colours, fonts). The entry keeps its submenu label, its order and its hide flag
// in its own section of the user's settings document ("Effect.ぼかし", "Movement.直線移動",
// ...): read when it is made, written back when it goes.
#include <cstdint>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "system/Config.h"

namespace Menu {

class MenuDefineBase {
public:
    // base: "Effect", "Movement", "Params", "Color" or "Font"; key: the entry's key.
    // A key that could not stand in a section name ("]", "=", a line break or another
    // control character) throws std::invalid_argument.
    MenuDefineBase(const char* base, std::u16string_view key, std::u16string category, int32_t order,
        bool visible = true);
    virtual ~MenuDefineBase();
    MenuDefineBase(const MenuDefineBase&) = delete;
    MenuDefineBase& operator=(const MenuDefineBase&) = delete;

    virtual const std::u16string& getName() const = 0;
    virtual std::u16string getLabel() const;

    const std::string& getSection() const { return section; }
    const std::u16string& getMenuLabel() const { return label; }
    void setMenuLabel(std::u16string text) { label = std::move(text); }
    const std::u16string& getCategory() const { return category; }
    int32_t getOrder() const { return order; }
    void setOrder(int32_t value) { order = value; }
    bool isHidden() const { return hide != 0; }
    void setHidden(bool value) { hide = value ? 1 : 0; }
    // Whether the user's settings held the entry's section when it was made.
    bool hadSettings() const { return loadedSection; }

private:
    std::string section;
    std::shared_ptr<System::IniFile> document;
    System::Config::Section values;
    std::u16string label;
    std::u16string category;
    int32_t order;
    int32_t hide;
    System::Config::String labelValue;
    System::Config::Int orderValue;
    System::Config::Int hideValue;
    bool loadedSection = false;
};

// Entries sorted by their menu order, ascending (equal orders in no particular order).
template <class T>
void sortByOrder(std::vector<T*>& list)
{
    std::sort(list.begin(), list.end(), [](const T* a, const T* b) { return a->getOrder() < b->getOrder(); });
}

// The distinct non-empty labels of entries in menu order, each where it first appears.
template <class T>
std::vector<const std::u16string*> distinctLabels(const std::vector<T*>& sorted)
{
    std::vector<const std::u16string*> labels;
    for (const T* entry : sorted) {
        const std::u16string& label = entry->getMenuLabel();
        if (!label.empty()
            && std::none_of(labels.begin(), labels.end(), [&](const std::u16string* l) { return *l == label; }))
            labels.push_back(&label);
    }
    return labels;
}

} // namespace Menu
