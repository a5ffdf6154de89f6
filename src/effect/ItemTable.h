#pragma once
// Effects declare their items as a table:
//
//   constexpr Effect::ItemDecl kItems[] = {
//       Effect::Items::number(u"範囲", 5, 0, 500),
//       Effect::Items::number(u"縦横比", 0, -100, 100, 0.01),
//       Effect::Items::check(u"サイズ固定", false),
//   };
//   Effect::ItemTable table{items, kItems};      // a member, declared after the base
//   ... table.number(0).getCurrentValue(section)
//
// The table owns the items and appends them to the effect's item vector in table order.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "effect/EffectItem.h"
#include "effect/EffectItemSelect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;
class EffectItemColor;
class EffectItemInteger;
class EffectItemText;
class EffectItemString;
class EffectItemFile;

struct ItemDecl {
    enum class Type : uint8_t {
        Number,
        Check,
        CheckButton,
        CheckInteger,
        Text,
        String,
        File,
        Color,
        ColorOptional,
        Select,
        SelectButton,
        Font,
        Figure,
        Integer,
        HiddenInteger,
        Scene,
        LayerRange,
        Button,
        YUV,
        Data,
        Group,
        Mask,
        LayerObject,
        PlayPosition,
    };
    Type type = Type::Number;
    const char16_t* name = u"";
    double value = 0; // default: number, check (0/1), integer, select value, data size
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    const EffectItemSelect::SharedList* list = nullptr;
    const char16_t* text = nullptr;          // default text, path, font or figure; zero text of numbers
    const std::u16string* filter = nullptr;  // file dialog filter
    uint32_t rgb = 0;
    float left = 0;  // button spans within their row
    float right = 1;
    bool notify = false;
    int32_t first = 0; // group: table index of its first member; mask: index of its length check (-1 none)
    int32_t count = 0; // group: number of members
};

namespace Items {
constexpr ItemDecl number(const char16_t* name, double value, double minimum, double maximum, double step = 1,
    const char16_t* zeroText = nullptr)
{
    ItemDecl d{.type = ItemDecl::Type::Number, .name = name, .value = value, .minimum = minimum, .maximum = maximum,
        .step = step};
    d.text = zeroText;
    return d;
}
constexpr ItemDecl check(const char16_t* name, bool value)
{
    return {.type = ItemDecl::Type::Check, .name = name, .value = value ? 1.0 : 0.0};
}
constexpr ItemDecl checkButton(const char16_t* name, bool value, float left, float right)
{
    return {.type = ItemDecl::Type::CheckButton, .name = name, .value = value ? 1.0 : 0.0, .left = left,
        .right = right};
}
constexpr ItemDecl checkInteger(const char16_t* name, bool value)
{
    return {.type = ItemDecl::Type::CheckInteger, .name = name, .value = value ? 1.0 : 0.0};
}
constexpr ItemDecl text(const char16_t* name, const char16_t* value = u"")
{
    return {.type = ItemDecl::Type::Text, .name = name, .text = value};
}
constexpr ItemDecl string(const char16_t* name, const char16_t* value = u"")
{
    return {.type = ItemDecl::Type::String, .name = name, .text = value};
}
constexpr ItemDecl file(const char16_t* name, const std::u16string* filter, const char16_t* emptyText = nullptr)
{
    return {.type = ItemDecl::Type::File, .name = name, .text = emptyText, .filter = filter};
}
constexpr ItemDecl color(const char16_t* name, uint32_t rgb)
{
    return {.type = ItemDecl::Type::Color, .name = name, .rgb = rgb};
}
// Unspecified at start exactly when rgb is 0.
constexpr ItemDecl colorOptional(const char16_t* name, uint32_t rgb)
{
    return {.type = ItemDecl::Type::ColorOptional, .name = name, .rgb = rgb};
}
constexpr ItemDecl select(const char16_t* name, const EffectItemSelect::SharedList* list, int32_t value)
{
    return {.type = ItemDecl::Type::Select, .name = name, .value = double(value), .list = list};
}
constexpr ItemDecl selectButton(const char16_t* name, const EffectItemSelect::SharedList* list, int32_t value,
    float left = 0, float right = 1)
{
    return {.type = ItemDecl::Type::SelectButton, .name = name, .value = double(value), .list = list, .left = left,
        .right = right};
}
constexpr ItemDecl font(const char16_t* name, const char16_t* fontName = nullptr)
{
    return {.type = ItemDecl::Type::Font, .name = name, .text = fontName};
}
constexpr ItemDecl figure(const char16_t* name, const char16_t* figureName = nullptr)
{
    return {.type = ItemDecl::Type::Figure, .name = name, .text = figureName};
}
constexpr ItemDecl integer(const char16_t* name, int32_t value, int32_t minimum, int32_t maximum,
    const char16_t* zeroText = nullptr)
{
    return {.type = ItemDecl::Type::Integer, .name = name, .value = double(value), .minimum = double(minimum),
        .maximum = double(maximum), .text = zeroText};
}
constexpr ItemDecl hiddenInteger(const char16_t* name, int32_t value)
{
    return {.type = ItemDecl::Type::HiddenInteger, .name = name, .value = double(value), .minimum = -2147483647.0,
        .maximum = 2147483647.0};
}
constexpr ItemDecl scene(const char16_t* name, int32_t value = 0)
{
    return {.type = ItemDecl::Type::Scene, .name = name, .value = double(value)};
}
constexpr ItemDecl layerRange(const char16_t* name, int32_t value = 0)
{
    return {.type = ItemDecl::Type::LayerRange, .name = name, .value = double(value)};
}
constexpr ItemDecl button(const char16_t* name, float left = 0, float right = 1)
{
    return {.type = ItemDecl::Type::Button, .name = name, .left = left, .right = right};
}
constexpr ItemDecl yuv(const char16_t* name)
{
    return {.type = ItemDecl::Type::YUV, .name = name};
}
constexpr ItemDecl data(const char16_t* name, size_t size)
{
    return {.type = ItemDecl::Type::Data, .name = name, .value = double(size)};
}
// Groups `count` numbers that start at table index `first` (normally X, Y, Z).
constexpr ItemDecl group(int32_t first, int32_t count = 3, bool grouped = true)
{
    return {.type = ItemDecl::Type::Group, .name = u"Group", .value = grouped ? 1.0 : 0.0, .first = first,
        .count = count};
}
// lengthCheck: table index of the check that stretches a scene mask, or -1.
constexpr ItemDecl mask(const char16_t* name, int32_t lengthCheck = -1)
{
    return {.type = ItemDecl::Type::Mask, .name = name, .first = lengthCheck};
}
// The playback position of a media input (kind 10); the input sets its movement itself.
constexpr ItemDecl playPosition(const char16_t* name, double value, double minimum, double maximum, double step = 1)
{
    ItemDecl d = number(name, value, minimum, maximum, step);
    d.type = ItemDecl::Type::PlayPosition;
    return d;
}
// The camera's target layer: a number whose key values are layer numbers.
constexpr ItemDecl layerObject(const char16_t* name, double value, double minimum, double maximum, double step = 1,
    const char16_t* zeroText = nullptr)
{
    ItemDecl d = number(name, value, minimum, maximum, step, zeroText);
    d.type = ItemDecl::Type::LayerObject;
    return d;
}
// The same declaration with the notify flag set.
constexpr ItemDecl notifying(ItemDecl d)
{
    d.notify = true;
    return d;
}
} // namespace Items

class ItemTable {
public:
    ItemTable(ItemList& owner, std::span<const ItemDecl> table);
    ~ItemTable();
    ItemTable(const ItemTable&) = delete;
    ItemTable& operator=(const ItemTable&) = delete;

    size_t size() const { return count; }
    EffectItem& operator[](size_t i) const { return *items[i]; }
    template <class T>
    T& get(size_t i) const { return dynamic_cast<T&>(*items[i]); }
    EffectItemNumber& number(size_t i) const;
    EffectItemCheck& check(size_t i) const;
    EffectItemSelect& select(size_t i) const;
    EffectItemColor& color(size_t i) const;
    EffectItemInteger& integer(size_t i) const;
    EffectItemText& text(size_t i) const;
    EffectItemString& string(size_t i) const;
    EffectItemFile& file(size_t i) const;

private:
    void destroy();

    std::byte* block = nullptr; // the item pointers, then the items themselves
    size_t blockBytes = 0;
    EffectItem** items = nullptr;
    size_t count = 0;
};

} // namespace Effect
