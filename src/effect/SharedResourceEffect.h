#pragma once
// The shared GPU state of an effect class: one Resource per class, made on the registered
// default instance and taken over by every clone.
//
//   class BokashiFilter : public Effect::SharedResourceEffect<BokashiFilter, BokashiFilter::CommonResource> ...
//
// (Resource is usually the class's nested CommonResource; declare it before the base is
// named, or name it through a forward declaration.)
#include <memory>

#include "effect/EffectBase.h"

namespace Effect {

// Base is EffectBase or one of the handle bases (which take the same header arguments).
template <class Derived, class Resource, class Base = EffectBase>
class SharedResourceEffect : public Base {
public:
    using Base::Base;

    void createCommonResource() override
    {
        if (!resource)
            resource = std::make_shared<Resource>();
    }
    void shareResource(const EffectBase& other) override
    {
        resource = static_cast<const SharedResourceEffect&>(dynamic_cast<const Derived&>(other)).resource;
    }
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<Derived>(); }

protected:
    std::shared_ptr<Resource> resource;
};

} // namespace Effect
