/*
 * Turns a colour space number and a range into saved text and back, using one process-wide list to
 * translate between number and name. The list has to be published before items are read: until
 * then fromString finds no match and puts the name in unlisted, which toString still writes back.
 */
#include "effect/EffectItemYUV.h"

#include <algorithm>

#include "system/Log.h"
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
    unlisted = o.unlisted;
}

bool EffectItemYUV::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemYUV>(other);
    return colorSpace == o.colorSpace && range == o.range && unlisted == o.unlisted;
}

std::unique_ptr<EffectItem> EffectItemYUV::clone() const
{
    auto copy = std::make_unique<EffectItemYUV>(nullptr, name);
    // copyFrom carries the three values but not notify, which is set separately.
    copy->copyFrom(*this);
    copy->notify = notify;
    return copy;
}

std::string EffectItemYUV::toString() const
{
    if (colorSpace == 0 && range == 0 && unlisted.empty())
        return {};
    std::string out;
    const auto& names = nameList();
    if (!unlisted.empty())
        out = System::WideToUtf8(unlisted);
    else if (colorSpace >= 1 && colorSpace <= static_cast<int32_t>(names.size()))
        out = System::WideToUtf8(names[colorSpace - 1]);
    else if (colorSpace != 0)
        out = "自動";
    // With an automatic colour space and range 1 the name part stays empty, giving ",1";
    // fromString reads an empty first field as automatic.
    if (range != 0)
        out += "," + std::to_string(range);
    return out;
}

void EffectItemYUV::fromString(std::string_view text)
{
    // Cleared first so that nothing of the earlier value survives an early return, and so that at
    // most one of colorSpace and unlisted is set afterwards.
    colorSpace = 0;
    range = 0;
    unlisted.clear();
    if (text.empty())
        return;
    const std::vector<std::string> fields = System::splitComma(text);
    const std::u16string first = singleLine(System::Utf8ToWide(fields[0]));
    // Empty and "自動" (what an out-of-list number writes) are the automatic choice.
    if (!first.empty() && first != u"自動") {
        const auto& names = nameList();
        // Index 0 of the list becomes number 1, since 0 means automatic.
        const auto found = std::find(names.begin(), names.end(), first);
        if (found != names.end())
            colorSpace = static_cast<int32_t>(found - names.begin()) + 1;
        else
            unlisted = first;
    }
    // A range that is no number keeps the colour space read before it: a damaged line
    // still shows the picture in the colours it names.
    if (fields.size() >= 2 && !System::NumberText::parseInt(fields[1], range)) {
        range = 0;
        System::Log::warn("Effect::EffectItemYUV::fromString", "invalid YUV range: %s", fields[1].c_str());
    }
}

} // namespace Effect
