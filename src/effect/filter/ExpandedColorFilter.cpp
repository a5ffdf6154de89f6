#include "effect/filter/ExpandedColorFilter.h"

#include <algorithm>
#include <string_view>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"拡張色設定";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"R", 255, 0, 255, 1),
        Items::number(u"G", 255, 0, 255, 1),
        Items::number(u"B", 255, 0, 255, 1),
        Items::group(0, 3),
    };
    return table;
}

enum Item { kRed, kGreen, kBlue };

bool isColorItem(const EffectItem* item)
{
    return item->kind == kItemColor || item->kind == kItemColorOptional;
}

} // namespace

ExpandedColorFilter::ExpandedColorFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

std::array<uint8_t, 3> ExpandedColorFilter::getColor(const Render::RenderSection& section) const
{
    std::array<uint8_t, 3> rgb{};
    for (int i = 0; i < 3; ++i)
        rgb[i] = uint8_t(std::clamp(roundedNumber(kRed + i, section), 0, 255));
    return rgb;
}

std::array<uint8_t, 3> ExpandedColorFilter::getItemColor(const Render::RenderSection& section,
    const EffectItemColor& item)
{
    const std::array<uint8_t, 3> own{item.red, item.green, item.blue};
    if (!section.object)
        return own;
    const auto& effects = section.object->effects;
    for (size_t owner = 0; owner < effects.size(); ++owner) {
        const ItemList& items = effects[owner]->items;
        const auto at = std::find(items.begin(), items.end(), &item);
        if (at == items.end())
            continue;
        // Its place among the effect's colour items picks the filter of the run.
        const auto k = std::count_if(items.begin(), at, isColorItem);
        // The output effect sits between an input and its filters.
        size_t next = owner == 0 && effects[0]->type == kInput ? 2 : owner + 1;
        for (ptrdiff_t n = 0; next < effects.size(); ++next, ++n) {
            const auto* expanded = dynamic_cast<const ExpandedColorFilter*>(effects[next].get());
            if (!expanded || std::u16string_view(expanded->name) != kName)
                return own;
            if (n == k)
                return expanded->getColor(section);
        }
        return own;
    }
    return own;
}

namespace {

// While an object holds an expanded-colour filter, every colour item asks the run after its
// effect for its colour.
void registerWithColorItems(EffectService& service)
{
    service.registerEffect<ExpandedColorFilter>();
    EffectItemColor::setResolver([](const Media::RenderSectionBase& base, const EffectItemColor& item,
                                     std::array<uint8_t, 3>& rgb) {
        const auto* section = dynamic_cast<const Render::RenderSection*>(&base);
        if (!section || !section->expandedColor)
            return false;
        rgb = ExpandedColorFilter::getItemColor(*section, item);
        return true;
    });
}

} // namespace

const EffectKind ExpandedColorFilter::kind{26, kName, &registerWithColorItems};

} // namespace Effect
