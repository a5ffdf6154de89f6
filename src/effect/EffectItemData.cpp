/*
 * Keeps a block of bytes whose length is set at construction, and converts it to and from hex
 * text. Both copyFrom and fromString ignore a source of another length, so neither can change the
 * size that the owner of the item counts on.
 */
#include "effect/EffectItemData.h"

#include <algorithm>

#include "effect/HexText.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Effect {

EffectItemData::EffectItemData(ItemList* owner, std::u16string name, size_t size, std::span<const uint8_t> initial)
    : EffectItem(owner, kItemData, std::move(name))
{
    if (size > 1024)
        throw System::Exception::make("Effect::EffectItemData::EffectItemData", "invalid data size");
    // The block is zeroed first, so a shorter initial span leaves zeros at the end; a longer one
    // is cut at size.
    bytes.assign(size, 0);
    std::copy_n(initial.begin(), std::min(size, initial.size()), bytes.begin());
}

void EffectItemData::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemData>(other);
    if (o.bytes.size() == bytes.size())
        bytes = o.bytes;
}

bool EffectItemData::equals(const EffectItem& other) const
{
    return bytes == same<EffectItemData>(other).bytes;
}

std::unique_ptr<EffectItem> EffectItemData::clone() const
{
    auto copy = std::make_unique<EffectItemData>(nullptr, name, bytes.size(), bytes);
    copy->notify = notify;
    return copy;
}

std::string EffectItemData::toString() const
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
        HexText::appendByte(out, b);
    return out;
}

void EffectItemData::fromString(std::string_view text)
{
    if (text.size() != bytes.size() * 2)
        return;
    // Bytes are stored as they are read: when a bad pair stops the loop, the pairs before it have
    // their new values and the rest keep the old ones.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexText::digit(text[i * 2]);
        if (high < 0) {
            System::Log::warn("Effect::EffectItemData::fromString", "invalid hex format");
            return;
        }
        const int low = HexText::digit(text[i * 2 + 1]);
        // A pair whose second character is no hex digit counts as one digit: "7f" gives 0x7f, "7x"
        // gives 7.
        bytes[i] = static_cast<uint8_t>(low < 0 ? high : high << 4 | low);
    }
}

} // namespace Effect
