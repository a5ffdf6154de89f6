#pragma once
// The nine built-in movements, in registration order. Each is stateless: every evaluation
// reads only the item, the time record and the object.
#include "effect/MovementBase.h"

namespace Effect {

// "移動無し": the first stored value.
class NoMove : public MovementBase {
public:
    NoMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
};

// "再生範囲": start and end of the played range of a media input; the value is the start.
class MovieRange : public MovementBase {
public:
    MovieRange();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
};

// "直線移動": straight from one key value to the next, optionally eased in the first and
// out of the last section.
class LinearMove : public MovementBase {
public:
    LinearMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
};

// "直線移動(時間制御)": straight lines through the key values spread over the object by
// distance, walked along the item's time-control curve.
class LinearSpeed : public MovementBase {
public:
    LinearSpeed();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
    int32_t getCurrentSection(const EffectItemNumber& item, const SectionTime& time) const override;
    std::vector<double> getAnchorTimes(const ObjectFrame& object, const EffectItemNumber& item) const override;
};

// "補間移動": a smooth curve through the key values, one cubic per section.
class InterpolationMove : public MovementBase {
public:
    InterpolationMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
};

// "補間移動(時間制御)": the smooth curve over all key values, walked by chord length along the
// item's time-control curve.
class InterpolationSpeed : public MovementBase {
public:
    InterpolationSpeed();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
    int32_t getCurrentSection(const EffectItemNumber& item, const SectionTime& time) const override;
    std::vector<double> getAnchorTimes(const ObjectFrame& object, const EffectItemNumber& item) const override;
};

// "ランダム移動": a smooth path through random targets between the two values, a new target
// every period; the same object, layer, part and item always take the same path.
class RandomMove : public MovementBase {
public:
    RandomMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
    bool hasAnchorPath() const override;
    // The random unit of cell n for seed s: 0 to a hair above 1.
    static double unit(uint32_t seed, int32_t cell);
};

// "瞬間移動": each section holds the value of its first key point.
class TeleportationMove : public MovementBase {
public:
    TeleportationMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
    bool isAnchorValue(const EffectItemNumber& item, int32_t index) const override;
};

// "移動量指定": a start value plus an amount per frame.
class SpeedMove : public MovementBase {
public:
    SpeedMove();
    double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const override;
    bool isAnchorValue(const EffectItemNumber& item, int32_t index) const override;
};

} // namespace Effect
