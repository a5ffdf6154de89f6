#pragma once
// How a numeric item changes over the life of its object. A movement is stateless after
// construction: one instance serves every item of every object, on any thread.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "effect/SectionTime.h"

namespace Effect {

class EffectItemNumber;

class MovementBase {
public:
    // The constants of one movement (see the table of the built-in movements).
    struct Traits {
        int32_t valueCount = -1;       // 1, 2, or -1 for one value per key point
        int32_t accelerateMode = -1;   // -1 not offered, 0 offered and cleared, 1 offered and set
        int32_t decelerateMode = -1;
        int32_t ignoreMidpointsMode = 0; // as above, 2 always set and not offered
        bool anchorAtSections = true;
        bool listed = true;
        bool timeControl = false;
        std::vector<double> defaultSettings = {};
    };

    MovementBase(const char16_t* name, const Traits& traits);
    virtual ~MovementBase() = default;
    MovementBase(const MovementBase&) = delete;
    MovementBase& operator=(const MovementBase&) = delete;

    const char16_t* name;
    int32_t valueCount;
    std::vector<double> defaultParams;
    std::vector<double> defaultSettings;
    int32_t accelerateMode;
    int32_t decelerateMode;
    int32_t ignoreMidpointsMode;
    bool anchorAtSections;
    bool listed;
    bool timeControl;

    // The parameter value at the time; frame gives the object, its layer and the part.
    virtual double getValue(const EffectItemNumber& item, const SectionTime& time, const ObjectFrame& frame) const;
    // The segment of stored values that the time falls in; -1: the record's section index.
    virtual int32_t getCurrentSection(const EffectItemNumber& item, const SectionTime& time) const;
    // Places (0..1 over the object) of the anchors between the first and the last.
    virtual std::vector<double> getAnchorTimes(const ObjectFrame& object, const EffectItemNumber& item) const;
    virtual bool isAnchorValue(const EffectItemNumber& item, int32_t index) const;
    virtual bool hasAnchorPath() const;

    // Whether the whole-object option is offered in the item's menu.
    bool offersIgnoreMidpoints() const;

    // Lookup by name. The registry installs its table; without one the built-in movements
    // answer. A name nobody knows throws "not found movement.".
    using Finder = std::function<const MovementBase*(std::u16string_view name)>;
    static void setFinder(Finder finder);
    static const MovementBase& find(std::u16string_view name);
    // "移動無し", the movement of every new numeric item; the registry publishes its own.
    static const MovementBase& noMove();
    static void publishNoMove(const MovementBase* movement);
};

// The nine built-in movements, one static instance each, in registration order.
const std::vector<const MovementBase*>& builtinMovements();

} // namespace Effect
