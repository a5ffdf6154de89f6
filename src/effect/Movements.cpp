// The movements that read their values directly: fixed, straight, stepped, per-frame and
// random.
#include "effect/Movements.h"

#include "system/MixingStep.h"

#include <cmath>

#include "effect/EffectItemNumber.h"
#include "effect/TimeCurve.h"
#include "system/Text.h"

namespace Effect {

namespace {

using TimeCurve::bezier;

} // namespace

NoMove::NoMove() : MovementBase(u"移動無し", {.valueCount = 1}) {}

double NoMove::getValue(const EffectItemNumber& item, const SectionTime&, const ObjectFrame&) const
{
    return item.value(0);
}

MovieRange::MovieRange() : MovementBase(u"再生範囲", {.valueCount = 2, .listed = false}) {}

double MovieRange::getValue(const EffectItemNumber& item, const SectionTime&, const ObjectFrame&) const
{
    return item.value(0);
}

LinearMove::LinearMove() : MovementBase(u"直線移動", {.valueCount = -1, .accelerateMode = 0, .decelerateMode = 0}) {}

double LinearMove::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame&) const
{
    // Section i runs from stored value i to i + 1, so one more value than sections is needed. With
    // values 0 and 100, 15 of 60 elapsed gives 25.
    const int32_t i = time.index;
    const double a = item.value(i);
    const double b = item.value(i + 1);
    const bool easeStart = (item.flags & EffectItemNumber::kAccelerate) && i == 0;
    const bool easeEnd = (item.flags & EffectItemNumber::kDecelerate) && i == time.count - 1;
    if (!easeStart && !easeEnd)
        return a + (b - a) * time.elapsed / time.length;
    const double s = time.elapsed / time.length;
    // An eased end repeats its end value as the control value, which makes the speed zero there;
    // the other control is the midpoint. From 0 to 100, easing only the start gives 0, 0, 50, 100.
    // In a single-section object both ends can be eased.
    const double m = (a + b) / 2;
    return bezier(a, easeStart ? a : m, easeEnd ? b : m, b, s);
}

RandomMove::RandomMove()
    : MovementBase(u"ランダム移動", {.valueCount = -1, .ignoreMidpointsMode = 2, .defaultSettings = {15.0}})
{
}

bool RandomMove::hasAnchorPath() const
{
    // The two stored values are limits for the random targets, not points that a path connects.
    return false;
}

double RandomMove::unit(uint32_t seed, int32_t cell)
{
    const uint64_t v = System::MixingStep::hash(static_cast<int32_t>(seed), cell);
    return static_cast<double>(System::MixingStep::unit(v));
}

double RandomMove::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const
{
    const double lo = item.value(0);
    const double hi = item.value(1);
    const std::vector<double>& settings = item.getMovementSettings();
    const int32_t period = settings.empty() ? 15 : static_cast<int32_t>(settings[0]);
    // The minimum of 1 guards against a period setting of zero or less. With period 15, elapsed 40
    // gives cell 2 and a fraction of about 0.67 within it.
    const double q = time.elapsed / std::max(period, 1);
    const double whole = std::trunc(q);
    const int32_t e = static_cast<int32_t>(whole);
    const double c = q - whole;
    // Part, start and layer are shifted apart before mixing: part 1, start 2, layer 3 give
    // 0x010203, which is then combined with the item's seed. Changing any of them alone changes
    // the seed.
    const uint32_t seed = item.getRandomSeed()
        ^ (((static_cast<uint32_t>(frame.part) << 8) ^ static_cast<uint32_t>(frame.start)) << 8)
        ^ static_cast<uint32_t>(frame.layer);
    const auto target = [&](int32_t n) { return unit(seed, n) * (hi - lo) + lo; };
    // The value travels from t1 to t2; the outer targets only shape the curve. In cell 0 the first
    // index is -1, so cells must stay signed.
    const double t0 = target(e - 1), t1 = target(e), t2 = target(e + 1), t3 = target(e + 2);
    // Each handle smooths the random path through its end.
    return bezier(t1, System::Curve::smoothControl(t0, t1, t2), System::Curve::smoothControl(t3, t2, t1), t2, c);
}

// The mode -1 makes offersIgnoreMidpoints answer false, although there is one value per key point.
TeleportationMove::TeleportationMove() : MovementBase(u"瞬間移動", {.valueCount = -1, .ignoreMidpointsMode = -1}) {}

double TeleportationMove::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame&) const
{
    return item.value(time.index);
}

bool TeleportationMove::isAnchorValue(const EffectItemNumber& item, int32_t index) const
{
    // The last value ends the final section and is not held by one: of four values, indexes 0 to 2
    // count. Casting before subtracting keeps an empty list from wrapping around.
    return index < static_cast<int32_t>(item.values.size()) - 1;
}

SpeedMove::SpeedMove() : MovementBase(u"移動量指定", {.valueCount = -1, .ignoreMidpointsMode = 2}) {}

double SpeedMove::getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame&) const
{
    // The second value is a rate: start 10 and amount 2 give 70 after 30 frames.
    return item.value(0) + item.value(1) * time.elapsed;
}

bool SpeedMove::isAnchorValue(const EffectItemNumber&, int32_t index) const
{
    // Index 1 holds the amount per frame, not a position, so it gets no anchor.
    return index == 0;
}

} // namespace Effect
