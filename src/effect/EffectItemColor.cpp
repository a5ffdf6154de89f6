/*
 * Holds a colour as three bytes plus an unspecified flag and converts it to and from several text
 * forms: six hexadecimal digits, a decimal number and the YCbCr words of plo files. Rendering asks
 * for floats instead, and there an installed resolver may supply another colour. That resolver is
 * the one piece of state shared by all items, and a mutex guards it.
 */
#include "effect/EffectItemColor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "effect/HexText.h"
#include "system/Exception.h"
#include "system/NumberText.h"

namespace Effect {

namespace {


// A whole decimal number (no trailing text), or false.
bool parseWholeInteger(std::string_view text, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Tested after each digit, so v cannot overflow however long the text is. 4294967295 is
        // the largest value accepted.
        if (v > 0xFFFFFFFFll)
            return false;
    }
    value = negative ? -v : v;
    return true;
}

// Four hexadecimal digits with the low byte first, read as signed: "0010" is 0x1000 = 4096 and
// "ffff" is -1.
int16_t readLowFirst16(std::string_view four)
{
    const int d0 = HexText::digit(four[0]), d1 = HexText::digit(four[1]), d2 = HexText::digit(four[2]), d3 = HexText::digit(four[3]);
    if (d0 < 0 || d1 < 0 || d2 < 0 || d3 < 0)
        throw std::invalid_argument("invalid YCbCr colour");
    return static_cast<int16_t>((d0 << 4 | d1) | (d2 << 4 | d3) << 8);
}

uint8_t toByte(double v)
{
    // Clamped before the cast, because converting a double outside the byte range is undefined.
    return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

} // namespace

EffectItemColor::EffectItemColor(ItemList* owner, std::u16string name, uint32_t rgb, uint8_t kind)
    : EffectItem(owner, kind, std::move(name))
{
    setRgb(rgb);
    // For the optional kind a zero colour means unspecified, so explicit black has to be set after
    // construction.
    unspecified = kind == kItemColorOptional && (rgb & 0xFFFFFF) == 0;
}

// Expects 0xRRGGBB and drops the bits above. The unspecified flag is not touched, so callers set
// it themselves.
void EffectItemColor::setRgb(uint32_t rgb)
{
    red = uint8_t(rgb >> 16);
    green = uint8_t(rgb >> 8);
    blue = uint8_t(rgb);
}

void EffectItemColor::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemColor>(other);
    red = o.red;
    green = o.green;
    blue = o.blue;
    unspecified = o.unspecified;
}

bool EffectItemColor::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemColor>(other);
    return red == o.red && green == o.green && blue == o.blue && unspecified == o.unspecified;
}

std::unique_ptr<EffectItem> EffectItemColor::clone() const
{
    auto copy = std::make_unique<EffectItemColor>(nullptr, name, rgb(), kind);
    // Needed because the constructor would turn an optional item holding explicit black into an
    // unspecified one.
    copy->unspecified = unspecified;
    copy->notify = notify;
    return copy;
}

std::string EffectItemColor::toString() const
{
    // Empty text stands for unspecified, and fromString reads it back that way; explicit black is
    // "000000".
    if (unspecified)
        return {};
    std::string out;
    for (uint8_t byte : {red, green, blue})
        HexText::appendByte(out, byte);
    return out;
}

void EffectItemColor::fromString(std::string_view text)
{
    if (text.empty()) {
        red = green = blue = 0;
        unspecified = true;
        return;
    }
    const size_t first = text.find_first_not_of(' ');
    // Text of spaces alone is an error, not the unspecified colour.
    if (first == std::string_view::npos)
        throw System::Exception::make("Effect::EffectItemColor::fromString", "RGB argument is invalid.");
    const size_t last = text.find_last_not_of(' ');
    const std::string_view digits = text.substr(first, last - first + 1);
    if (digits.size() != 6)
        throw std::invalid_argument("RGB argument is not six hexadecimal digits: " + std::string(text));
    // All six digits are decoded before a component is assigned, so bad text leaves the old colour
    // in place. "ff8000" gives 255, 128, 0.
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = HexText::digit(digits[i]);
        if (v[i] < 0)
            throw std::invalid_argument("RGB argument is not six hexadecimal digits: " + std::string(text));
    }
    red = uint8_t(v[0] << 4 | v[1]);
    green = uint8_t(v[2] << 4 | v[3]);
    blue = uint8_t(v[4] << 4 | v[5]);
    unspecified = false;
}

// Decimal is tried first, so six plain digits are not taken as hexadecimal: "123456" is 0x01E240,
// giving 1, 226, 64. Text such as "ff8000" falls through to fromString.
void EffectItemColor::fromLegacyColorString(std::string_view text)
{
    int64_t n = 0;
    if (!parseWholeInteger(text, n)) {
        fromString(text);
        return;
    }
    setRgb(static_cast<uint32_t>(n));
    unspecified = false;
}

void EffectItemColor::fromPloString(std::string_view text, std::u16string_view key, std::u16string_view, bool converted)
{
    // Only a positive flag acts; with 0 the colour already held stays.
    if (key.starts_with(u"no_")) {
        int32_t flag = 0;
        if (System::NumberText::parseInt(text, flag) && flag > 0) {
            red = green = blue = 0;
            unspecified = true;
        }
        return;
    }
    if (key.starts_with(u"color_yc")) {
        // Another length is ignored silently, while a wrong digit in text of the right length
        // throws before the colour changes.
        if (text.size() != 12)
            return;
        const double y = readLowFirst16(text.substr(0, 4));
        const double cb = readLowFirst16(text.substr(4, 4));
        const double cr = readLowFirst16(text.substr(8, 4));
        // 4096 is full scale: "001000000000" gives y = 4096 with cb and cr 0, so all three
        // components become 255. Results outside 0 to 255 are clamped by toByte.
        red = toByte((y + 1.402 * cr) * 255 / 4096);
        green = toByte((y - 0.344 * cb - 0.714 * cr) * 255 / 4096);
        blue = toByte((y + 1.772 * cb) * 255 / 4096);
        unspecified = false;
        return;
    }
    int64_t n = 0;
    if (converted && parseWholeInteger(text, n)) {
        setRgb(static_cast<uint32_t>(n));
        unspecified = false;
        return;
    }
    fromString(text);
}

std::array<float, 4> EffectItemColor::toColorF() const
{
    return {red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f};
}

namespace {

// Set at start-up, read by every render thread: each reader takes its own reference.
std::mutex resolverMutex;
std::shared_ptr<const EffectItemColor::Resolver> currentResolver;

} // namespace

void EffectItemColor::setResolver(Resolver resolver)
{
    // An empty function becomes a null pointer, which switches resolving off. The object is built
    // before the lock is taken to keep the locked part short.
    auto made = resolver ? std::make_shared<const Resolver>(std::move(resolver)) : nullptr;
    std::lock_guard lock(resolverMutex);
    currentResolver = std::move(made);
}

std::array<float, 4> EffectItemColor::toColorF(const Media::RenderSectionBase& section) const
{
    std::shared_ptr<const Resolver> resolver;
    {
        // The lock covers only the pointer copy. The resolver runs outside it, so threads do not
        // wait for each other's calls, and the copied reference keeps it alive if setResolver
        // replaces it meanwhile.
        std::lock_guard lock(resolverMutex);
        resolver = currentResolver;
    }
    std::array<uint8_t, 3> rgb{};
    // A false result means the resolver has no colour for this item, and the stored one is used.
    if (resolver && (*resolver)(section, *this, rgb))
        return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
    return toColorF();
}

} // namespace Effect
