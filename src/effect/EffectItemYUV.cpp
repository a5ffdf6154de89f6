#include "effect/EffectItemYUV.h"

#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

namespace {
std::vector<std::u16string>& nameList()
{
    static std::vector<std::u16string> names;
    return names;
}
} // namespace

void EffectItemYUV::setColorSpaceNames(std::vector<std::u16string> names)
{
    nameList() = std::move(names);
}

const std::vector<std::u16string>& EffectItemYUV::colorSpaceNames()
{
    return nameList();
}

EffectItemYUV::EffectItemYUV(ItemList* owner, std::u16string name) : EffectItem(owner, kItemYUV, std::move(name)) {}

void EffectItemYUV::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemYUV>(other);
    colorSpace = o.colorSpace;
    range = o.range;
}

bool EffectItemYUV::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemYUV>(other);
    return colorSpace == o.colorSpace && range == o.range;
}

std::unique_ptr<EffectItem> EffectItemYUV::clone() const
{
    auto copy = std::make_unique<EffectItemYUV>(nullptr, name);
    copy->copyFrom(*this);
    copy->notify = notify;
    return copy;
}

std::string EffectItemYUV::toString() const
{
    if (colorSpace == 0 && range == 0)
        return {};
    std::string out;
    const auto& names = nameList();
    if (colorSpace >= 1 && colorSpace <= static_cast<int32_t>(names.size()))
        out = System::WideToUtf8(names[colorSpace - 1]);
    else if (colorSpace != 0)
        out = "自動";
    if (range != 0)
        out += "," + std::to_string(range);
    return out;
}

void EffectItemYUV::fromString(std::string_view text)
{
    colorSpace = 0;
    range = 0;
    if (text.empty())
        return;
    const std::vector<std::string> fields = System::splitComma(text);
    const std::u16string first = System::Utf8ToWide(fields[0]);
    const auto& names = nameList();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == first) {
            colorSpace = static_cast<int32_t>(i) + 1;
            break;
        }
    int32_t value = 0;
    if (fields.size() >= 2 && System::NumberText::parseInt(fields[1], value))
        range = value;
}

} // namespace Effect
