/*
 * Gives movements their default answers and a way to be found by name. A concrete movement hands
 * its constants to the constructor as Traits, which are copied into plain fields, and overrides
 * the virtual methods where the defaults do not fit. Lookup goes through a process-wide finder
 * when one is installed, otherwise through the built-in list.
 */
#include "effect/MovementBase.h"

#include "effect/EffectItemNumber.h"
#include "effect/Movements.h"
#include "system/Exception.h"

namespace Effect {

namespace {

MovementBase::Finder& finder()
{
    static MovementBase::Finder f;
    return f;
}

const MovementBase*& publishedNoMove()
{
    static const MovementBase* movement = nullptr;
    return movement;
}

} // namespace

MovementBase::MovementBase(const char16_t* name, const Traits& traits)
    : name(name), valueCount(traits.valueCount), defaultSettings(traits.defaultSettings),
      accelerateMode(traits.accelerateMode), decelerateMode(traits.decelerateMode),
      ignoreMidpointsMode(traits.ignoreMidpointsMode), anchorAtSections(traits.anchorAtSections),
      listed(traits.listed), timeControl(traits.timeControl)
{
}

double MovementBase::getValue(const EffectItemNumber&, const SectionTime&, const ObjectFrame&) const
{
    // A derived class without its own getValue fails here at its first evaluation instead of
    // yielding a wrong number.
    throw System::Exception::make("Effect::MovementBase::getValue", "not implement.");
}

int32_t MovementBase::getCurrentSection(const EffectItemNumber&, const SectionTime&) const
{
    return -1;
}

std::vector<double> MovementBase::getAnchorTimes(const ObjectFrame& object, const EffectItemNumber&) const
{
    std::vector<double> times;
    // A double keeps the division fractional, and the minimum of 1 avoids dividing by zero: start
    // 100, end 200 and offset 25 give 0.25.
    const double whole = std::max(object.end - object.start, 1);
    for (int32_t offset : object.middles)
        times.push_back(offset / whole);
    return times;
}

bool MovementBase::isAnchorValue(const EffectItemNumber&, int32_t) const
{
    return true;
}

bool MovementBase::hasAnchorPath() const
{
    return true;
}

bool MovementBase::offersIgnoreMidpoints() const
{
    // The cast turns -1 into a huge unsigned number, so one comparison accepts 0 and 1 and rejects
    // both -1 and 2.
    return static_cast<uint32_t>(ignoreMidpointsMode) <= 1 && valueCount < 0;
}

void MovementBase::setFinder(Finder f)
{
    finder() = std::move(f);
}

const MovementBase& MovementBase::find(std::u16string_view name)
{
    if (const auto& f = finder()) {
        // An installed finder replaces the built-in list: when it returns null, the search ends in
        // the exception below.
        if (const MovementBase* movement = f(name))
            return *movement;
    } else {
        for (const MovementBase* movement : builtinMovements())
            if (name == movement->name)
                return *movement;
    }
    throw System::Exception::make("Effect::EffectService::findMovement", "not found movement.");
}

const MovementBase& MovementBase::noMove()
{
    if (const MovementBase* movement = publishedNoMove())
        return *movement;
    return *builtinMovements().front();
}

void MovementBase::publishNoMove(const MovementBase* movement)
{
    // Only the pointer is kept, so the movement must outlive its use here; null brings back the
    // built-in fallback.
    publishedNoMove() = movement;
}

const std::vector<const MovementBase*>& builtinMovements()
{
    static const NoMove noMove;
    static const MovieRange movieRange;
    static const LinearMove linearMove;
    static const LinearSpeed linearSpeed;
    static const InterpolationMove interpolationMove;
    static const InterpolationSpeed interpolationSpeed;
    static const RandomMove randomMove;
    static const TeleportationMove teleportationMove;
    static const SpeedMove speedMove;
    // NoMove has to stay first, because noMove() falls back to the front of this list.
    static const std::vector<const MovementBase*> list{&noMove, &movieRange, &linearMove, &linearSpeed,
        &interpolationMove, &interpolationSpeed, &randomMove, &teleportationMove, &speedMove};
    return list;
}

} // namespace Effect
