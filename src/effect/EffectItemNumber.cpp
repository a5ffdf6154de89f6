/*
 * Keeps an animated number as integer units, one per key value, with a movement that works out the
 * value between them. Reading a value goes through timeAt, which picks section or whole-object
 * time, and then to the movement's getValue. Text and anchor edits turn real numbers into units
 * and clamp them to the range. The length of values depends on movement and flags, so both must be
 * set before resizeValues runs, and fillSettings must follow a change of movement so that settings
 * has the count it expects.
 */
#include "effect/EffectItemNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/LegacyTrackMode.h"
#include "effect/MovementBase.h"
#include "effect/TimeCurve.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Rounds halves away from zero (2.5 to 3, -2.5 to -3). NaN becomes 0 and values out of range stop
// at the int32 limits, because casting such a double directly is undefined behaviour.
int32_t toInt32(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// The number of decimals of a power-of-ten denominator, or -1.
int powerOfTen(int32_t denominator)
{
    int digits = 0;
    // 64 bits, since the last multiplication can pass the int32 range. 100 gives 2 and 1 gives 0;
    // for 50, p runs on to 100 and the answer is -1.
    int64_t p = 1;
    while (p < denominator) {
        p *= 10;
        ++digits;
    }
    return p == denominator ? digits : -1;
}

double parseNumber(std::string_view text)
{
    double value = 0;
    if (!System::NumberText::parseDouble(text, value))
        throw std::invalid_argument("invalid number: " + std::string(text));
    return value;
}

std::vector<double> parseList(std::string_view text)
{
    std::vector<double> list;
    for (const std::string& field : System::splitComma(text))
        list.push_back(parseNumber(field));
    return list;
}

void appendList(std::string& out, const std::vector<double>& list)
{
    // The bar comes first, so each list starts a new part when fromString splits the text at "|".
    out += '|';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += ',';
        out += System::WideToUtf8(System::formatNumber(list[i]));
    }
}

uint64_t fnv1a64(std::u16string_view text)
{
    // The standard 64-bit FNV-1a hash. Each character goes in low byte first, which makes the
    // result independent of the machine's byte order; changing it would change the seeds from
    // getRandomSeed.
    uint64_t h = 0xcbf29ce484222325ull;
    for (char16_t c : text) {
        h = (h ^ static_cast<uint8_t>(c & 0xFF)) * 0x100000001b3ull;
        h = (h ^ static_cast<uint8_t>(c >> 8)) * 0x100000001b3ull;
    }
    return h;
}

// Movements are one per name; a name compare also pairs the built-in instances with the
// registry's own.
bool sameMovement(const MovementBase* a, const MovementBase* b)
{
    return a == b || std::u16string_view(a->name) == b->name;
}

} // namespace

EffectItemNumber::EffectItemNumber(ItemList* owner, std::u16string name, double defaultReal, double minimumReal,
    double maximumReal, double step, uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), movement(&MovementBase::noMove())
{
    // Zero, negative, infinite and NaN steps are replaced before the divisions by step below.
    if (!std::isfinite(step) || step <= 0) {
        System::Log::warn("Effect::EffectItemNumber::EffectItemNumber", "invalid step of [%s]; 1 is used.",
            nameUtf8().c_str());
        step = 1;
    }
    // A step of 0.01 gives 100. A step of 0.03 gives 33, which is no power of ten, so such an item
    // counts in 1/33 and not in exact steps. The lower bound of 1 covers large steps, whose
    // inverse rounds to 0.
    denominator = std::max(1, toInt32(1 / step));
    // A power-of-ten step keeps its own arithmetic; any other step counts in 1/denominator.
    const bool decimal = powerOfTen(denominator) >= 0;
    const auto units = [&](double x) { return decimal ? toInt32(x / step) : toInt32(x * denominator); };
    defaultValue = units(defaultReal);
    minimum = units(minimumReal);
    maximum = units(maximumReal);
    values.assign(1, defaultValue);
}

int32_t EffectItemNumber::toUnits(double x) const
{
    return toInt32(x * denominator);
}

// Takes 64 bits so that addValue can pass a sum beyond int32. std::clamp needs its upper limit not
// to be below the lower one, so a reversed range collapses to minimum.
int32_t EffectItemNumber::clampUnits(int64_t units) const
{
    return static_cast<int32_t>(std::clamp<int64_t>(units, minimum, std::max(minimum, maximum)));
}

std::string EffectItemNumber::formatUnits(int32_t units) const
{
    const int digits = powerOfTen(denominator);
    if (digits >= 0) {
        // Widened before the sign is dropped, because the lowest int32 has no positive counterpart
        // in 32 bits.
        const int64_t wide = units;
        std::string text = std::to_string(wide < 0 ? -wide : wide);
        // Zeros are added until one digit stands before the point: 5 units with two decimals go
        // from "5" to "005" to "0.05", and -5 gives "-0.05".
        if (text.size() < size_t(digits) + 1)
            text.insert(0, size_t(digits) + 1 - text.size(), '0');
        if (digits > 0)
            text.insert(text.size() - digits, 1, '.');
        if (wide < 0)
            text.insert(0, 1, '-');
        return text;
    }
    // Not a decimal step: the exact value as the shortest text that reads back to the same
    // double, so it reads back to the same units too.
    const double real = static_cast<double>(units) / denominator;
    // The shortest form of a double fits well within 64 characters, so the error code needs no
    // test. to_chars also ignores the locale, so the decimal mark is a point everywhere.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real);
    return std::string(buffer, result.ptr);
}

void EffectItemNumber::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemNumber>(other);
    values = o.values;
    defaultValue = o.defaultValue;
    minimum = o.minimum;
    maximum = o.maximum;
    // Values and limits are counted in units of the denominator, so they mean nothing without it
    // and have to be copied together.
    denominator = o.denominator;
    movement = o.movement;
    easing = o.easing;
    settings = o.settings;
    flags = o.flags;
}

bool EffectItemNumber::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemNumber>(other);
    return values == o.values && defaultValue == o.defaultValue && minimum == o.minimum && maximum == o.maximum
        && denominator == o.denominator && sameMovement(movement, o.movement) && easing == o.easing
        && settings == o.settings
        && flags == o.flags;
}

std::unique_ptr<EffectItem> EffectItemNumber::clone() const
{
    auto copy = std::make_unique<EffectItemNumber>(nullptr, name, 0, 0, 0, 1, kind);
    cloneInto(*copy);
    return copy;
}

// Shared with derived items, which build their own type and then call this. Unlike copyFrom, it
// also takes over the state of the control. The group still lists the source and not the copy, so
// partner returns the copy itself until it is put in a group.
void EffectItemNumber::cloneInto(EffectItemNumber& copy) const
{
    copy.copyFrom(*this);
    copy.group = group;
    copy.shown = shown;
    copy.enabled = enabled;
    copy.zeroText = zeroText;
    copy.movementList = movementList;
    copy.notify = notify;
}

std::string EffectItemNumber::toString() const
{
    // Without movement only the first value is written, and flags, settings and easing are left
    // out; fromString reads this form by its short path.
    if (std::u16string_view(movement->name) == MovementBase::noMove().name)
        return formatUnits(values.empty() ? defaultValue : values.front());
    std::string out;
    // The moving form is the values, the movement name and the flags, separated by commas, then
    // "|settings" and "|easing" where they are not empty. Two values might give
    // "1.00,2.50,Name,0|3".
    for (int32_t v : values) {
        out += formatUnits(v);
        out += ',';
    }
    out += System::WideToUtf8(movement->name);
    out += ',';
    out += std::to_string(flags);
    if (!settings.empty())
        appendList(out, settings);
    if (!easing.empty())
        appendList(out, easing);
    return out;
}

void EffectItemNumber::fromString(std::string_view text)
{
    if (text.find_first_of(",|") == std::string_view::npos) {
        // A plain value, by far the most common form: read before anything changes, so a
        // bad text leaves the item as it was without copies to restore.
        setPlainValue(parseNumber(text));
        // setPlainValue leaves settings alone, so a list left by the previous movement is replaced
        // here if its length does not fit.
        fillSettings();
        return;
    }
    // Either the whole text is taken or the item keeps its previous state.
    const auto savedValues = values;
    const auto* savedMovement = movement;
    const auto savedEasing = easing;
    const auto savedSettings = settings;
    const uint32_t savedFlags = flags;
    try {
        const std::vector<std::string> parts = System::splitText(text, '|');
        const std::vector<std::string> fields = System::splitComma(parts[0]);
        if (fields.size() >= 2) {
            // The last two fields are the name and the flags: "1,2,Name,0" has four fields and so
            // two values. Two fields alone hold no value and are refused.
            const int32_t count = static_cast<int32_t>(fields.size()) - 2;
            if (count <= 0)
                throw System::Exception::make("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
            const MovementBase& found = MovementBase::find(System::Utf8ToWide(fields[fields.size() - 2]));
            const int32_t newFlags = parseItemInteger(fields.back());
            // Flags are written unsigned; a negative one would come back as a number
            // the next reading refuses.
            if (newFlags < 0)
                throw std::invalid_argument("invalid movement flags: " + fields.back());
            movement = &found;
            easing.clear();
            settings.clear();
            flags = static_cast<uint32_t>(newFlags);
            // Needs the new movement and flags, which decide how many values are kept. When the
            // movement has fewer than the text, setValue ignores the extra ones, though each is
            // still parsed and a bad number still throws.
            resizeValues(count);
            for (int32_t i = 0; i < count; ++i)
                setValue(i, parseNumber(fields[i]));
            size_t next = 1;
            // The parts carry no labels, so the movement tells what they are: the second part is
            // settings if the movement has any, and otherwise it is already the easing.
            if (parts.size() >= 2 && !found.defaultSettings.empty()) {
                settings = parseList(parts[1]);
                next = 2;
            }
            if (found.timeControl && parts.size() > next)
                easing = parseList(parts[next]);
        } else {
            // Reached when there is a bar but no comma before it: "5|1" is read as the plain value
            // 5 and the rest is dropped.
            setPlainValue(parseNumber(fields[0]));
        }
        fillSettings();
    } catch (...) {
        // A later field may fail after earlier ones have been stored, so all five members are put
        // back before the error goes on.
        values = savedValues;
        movement = savedMovement;
        easing = savedEasing;
        settings = savedSettings;
        flags = savedFlags;
        throw;
    }
}

void EffectItemNumber::setPlainValue(double value)
{
    // Movement and flags are set first because resizeValues reads both.
    movement = &MovementBase::noMove();
    easing.clear();
    flags = 0;
    resizeValues(1);
    setValue(0, value);
}

void EffectItemNumber::fromPloString(std::string_view text, std::u16string_view, std::u16string_view, bool converted)
{
    if (converted)
        fromString(text);
    else
        fromString(convertLegacyTrackMode(text));
}

SectionTime EffectItemNumber::timeAt(const ObjectFrame& frame, double at) const
{
    return (flags & kWholeObject) ? frame.wholeTime(at) : frame.sectionTime(at);
}

double EffectItemNumber::getCurrentValue(const ObjectFrame& frame) const
{
    return movement->getValue(*this, timeAt(frame, frame.exactFrame()), frame);
}

double EffectItemNumber::getValueAtFrame(const ObjectFrame& frame, int32_t at) const
{
    return movement->getValue(*this, timeAt(frame, at), frame);
}

double EffectItemNumber::getValueAtTime(const ObjectFrame& frame, double at) const
{
    return movement->getValue(*this, timeAt(frame, at), frame);
}

double EffectItemNumber::getSectionPosition(const ObjectFrame& frame, double at) const
{
    // For the whole object the result runs from 0 to 1: from frame 10 to 30, frame 15 gives 5 / 20
    // = 0.25. A length of at least 1 avoids dividing by zero when start and end are equal.
    // Otherwise it is the section's index plus the part of that section already passed.
    if (flags & kWholeObject)
        return (at - frame.start) / std::max(frame.end - frame.start, 1);
    const SectionTime t = frame.sectionTime(at);
    return t.index + t.elapsed / t.length;
}

double EffectItemNumber::applyMovementParams(double t) const
{
    // Easing applies only to movements with time control; the others get t back unchanged, even if
    // easing holds data.
    if (!movement->timeControl)
        return t;
    return TimeCurve::evaluate(easing, t);
}

// Built from the name, range and denominator, not from the key values, so editing a value keeps
// the seed. After both shifts the denominator sits 16 bits up and the maximum 8. Items that agree
// in all four get the same seed.
uint32_t EffectItemNumber::getRandomSeed() const
{
    const uint64_t h = fnv1a64(name);
    uint32_t seed = (static_cast<uint32_t>(denominator) << 8) ^ static_cast<uint32_t>(maximum);
    seed <<= 8;
    return seed ^ static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(minimum) ^ static_cast<uint32_t>(h);
}

const std::vector<double>& EffectItemNumber::getMovementSettings() const
{
    // The result refers either to this item or to its movement, so it should not be kept across a
    // change of settings or movement.
    return settings.size() == movement->defaultSettings.size() ? settings : movement->defaultSettings;
}

void EffectItemNumber::fillSettings()
{
    if (settings.size() != movement->defaultSettings.size())
        settings = movement->defaultSettings;
}

// Indexes outside the list go to the nearest end: with three values, -3 gives 0 and 7 gives 2. An
// empty list has no valid index and throws.
int32_t EffectItemNumber::clampValueIndex(int32_t i) const
{
    if (values.empty())
        throw System::Exception::make("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.");
    if (i <= 0)
        return 0;
    return std::min(i, static_cast<int32_t>(values.size()) - 1);
}

// Finds the member offset places away in the same group. Whenever there is no usable partner the
// item itself is returned, so callers always get a valid reference.
const EffectItemNumber& EffectItemNumber::partner(int offset) const
{
    if (!group || !group->grouped || group->members.empty())
        return *this;
    const auto& members = group->members;
    const auto it = std::find(members.begin(), members.end(), this);
    if (it == members.end())
        return *this;
    // Steps go round the group both ways: a negative offset from the first member reaches the last.
    const int64_t size = int64_t(members.size());
    // The remainder of a negative number is negative in C++, hence the added size and the second
    // remainder. From the first of three members, offset -1 gives -1, then 2, which is the last.
    const int64_t step = ((int64_t(it - members.begin()) + offset) % size + size) % size;
    const EffectItemNumber* other = members[size_t(step)];
    // Members can be set to different movements; one that moves differently, or has other flags,
    // does not count as a partner.
    if (!sameMovement(other->movement, movement) || other->flags != flags)
        return *this;
    return *other;
}

EffectItemNumber* EffectItemNumber::findGroupItem(int offset)
{
    return const_cast<EffectItemNumber*>(&partner(offset));
}

void EffectItemNumber::setValue(int32_t index, double x)
{
    if (index < 0 || index >= static_cast<int32_t>(values.size()))
        return;
    values[index] = clampUnits(toUnits(x));
}

bool EffectItemNumber::addValue(int32_t index, double delta)
{
    if (index < 0 || index >= static_cast<int32_t>(values.size()))
        return false;
    const int32_t before = values[index];
    // Returns whether the stored units changed, so a value already at its limit, or a delta that
    // rounds to zero units, reports false. With a denominator of 100, 0.004 is such a delta.
    values[index] = clampUnits(int64_t(before) + toUnits(delta));
    return values[index] != before;
}

// Finds the values that belong to an anchor, runs edit on those the movement exposes as anchor
// values, and returns whether an edit reported a change.
template <class Edit>
bool EffectItemNumber::editByAnchor(const AnchorTarget& anchor, Edit edit)
{
    const int32_t count = static_cast<int32_t>(values.size());
    if (anchor.code == AnchorTarget::kWholeItem) {
        bool changed = false;
        for (int32_t i = 0; i < count; ++i)
            if (movement->isAnchorValue(*this, i))
                changed = edit(i) || changed;
        return changed;
    }
    int32_t index;
    // The first and last anchors map to the first and last values, whatever the count. Inner
    // anchors need one value per boundary: with 3 sections, anchor 2 is value 2 if there are 4
    // values, and has no value if there are only 2.
    if (count < 2 || anchor.code <= 0)
        index = 0;
    else if (anchor.code >= anchor.sections)
        index = count - 1;
    else if (count == anchor.sections + 1)
        index = anchor.code;
    else
        return false;
    if (!movement->isAnchorValue(*this, index))
        return false;
    return edit(index);
}

void EffectItemNumber::setValue(const AnchorTarget& anchor, double x)
{
    editByAnchor(anchor, [&](int32_t i) {
        setValue(i, x);
        return true;
    });
}

bool EffectItemNumber::addValue(const AnchorTarget& anchor, double delta)
{
    return editByAnchor(anchor, [&](int32_t i) { return addValue(i, delta); });
}

bool EffectItemNumber::isAnchorEditable(const ObjectFrame& frame) const
{
    const SectionTime t = timeAt(frame, frame.frame);
    const int32_t count = static_cast<int32_t>(values.size());
    int32_t s;
    // The object's end frame stands for the last boundary. Any other frame must lie exactly on a
    // boundary, unless there is a single value, which can be edited anywhere.
    if (frame.frame == frame.end)
        s = t.count;
    else if (t.elapsed != 0)
        return count < 2;
    else
        s = t.index;
    if (s < 0)
        return count < 2;
    // The outer boundaries have a value in any case; an inner one does only if there is a value
    // for each boundary, the same rule as in editByAnchor.
    if (s == 0 || s >= t.count || count < 2)
        return true;
    return count == t.count + 1;
}

void EffectItemNumber::setMovement(const MovementBase& newMovement)
{
    // Only the address is kept, so the movement has to outlive the item.
    movement = &newMovement;
    // A fixed count is filled up with the default. Otherwise at least a start and an end are
    // needed, and repeating the last value keeps the number where it was.
    if (newMovement.valueCount > 0)
        values.resize(size_t(newMovement.valueCount), defaultValue);
    else if (values.size() < 2)
        values.resize(2, values.empty() ? defaultValue : values.back());
    fillSettings();
}

void EffectItemNumber::resizeValues(int32_t keyPoints)
{
    // A negative count means that the movement takes one value per boundary, or just start and end
    // if it runs over the whole object.
    int32_t target = movement->valueCount;
    if (target < 0)
        target = (flags & kWholeObject) ? 2 : keyPoints;
    // With a target of at least 1, the loop below erases only while two or more values exist, so
    // end() - 2 is valid. Shrinking {1,2,3,4} to 2 removes 3, then 2, and leaves {1,4}.
    target = std::max(target, 1);
    if (values.empty())
        values.push_back(defaultValue);
    // The last value is the object's end: shrinking drops the ones before it.
    while (static_cast<int32_t>(values.size()) > target)
        values.erase(values.end() - 2);
    // Growing repeats the end value: {1,4} becomes {1,4,4,4} for four boundaries.
    while (static_cast<int32_t>(values.size()) < target)
        values.push_back(values.back());
}

void EffectItemNumber::syncMovementFlags(int32_t middleCount)
{
    // The middle points plus the object's start and end.
    const int32_t keyPoints = middleCount + 2;
    const auto setFlag = [&](uint32_t bit, bool on) {
        if (((flags & bit) != 0) == on)
            return;
        flags ^= bit;
        resizeValues(keyPoints);
    };
    setFlag(kAccelerate, movement->accelerateMode == 1);
    setFlag(kDecelerate, movement->decelerateMode == 1);
    // Turning this flag on or off changes how many values belong to the item, which is why setFlag
    // resizes after each flip, using the new flags.
    setFlag(kWholeObject, movement->ignoreMidpointsMode >= 1);
    if (!(movement->defaultParams.empty() && easing.empty()))
        easing = movement->defaultParams;
    if (!(movement->defaultSettings.empty() && settings.empty()))
        settings = movement->defaultSettings;
}

void EffectItemNumber::setInsertedAnchorValue(int32_t boundary, const AnchorValueMap* map)
{
    // Movements with a fixed count, or over the whole object, have no value at a middle point, so
    // a new one adds nothing.
    if (movement->valueCount >= 0 || (flags & kWholeObject))
        return;
    int32_t value = defaultValue;
    // Clamping to the last index puts the new value before the end value, which stays last: with
    // {a,b} and boundary 0, place is 1 and the result is {a,new,b}.
    int32_t place = clampValueIndex(boundary + 1);
    if (map) {
        const auto it = map->find(this);
        if (it != map->end()) {
            value = clampUnits(toUnits(it->second.value));
            // An index of -1 in the map means no place of its own, and the one worked out from
            // boundary stands.
            if (it->second.index != -1)
                place = clampValueIndex(it->second.index + 1);
        }
    }
    values.insert(values.begin() + place, value);
}

void EffectItemNumber::setAnchorValueFromMap(int32_t boundary, const AnchorValueMap* map)
{
    const int32_t index = clampValueIndex(boundary);
    // An item missing from the map, or a null map, gets the default; a value from the map is a
    // real number and is converted and clamped first.
    int32_t value = defaultValue;
    if (map) {
        const auto it = map->find(this);
        if (it != map->end())
            value = clampUnits(toUnits(it->second.value));
    }
    values[index] = value;
}

} // namespace Effect
