#pragma once
// How the registered default instances of the clipping and blur filters serve the wipe
// masks of scene changes: their registration installs a hook into the transition list
// that reaches the instance while the registry holds it, and fails as a missing default
// effect does once it is gone.
#include <memory>

#include "effect/EffectService.h"
#include "resource/TransitionList.h"
#include "system/Exception.h"

namespace Effect {

// install(effects, get): sets the hook of TransitionEffects; get() returns the instance.
template <class T, class Install>
void registerForTransitions(EffectService& service, const char* className, Install install)
{
    std::weak_ptr<T> instance = service.registerEffect<T>();
    auto get = [instance, className] {
        std::shared_ptr<T> filter = instance.lock();
        if (!filter)
            throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found",
                className);
        return filter;
    };
    Resource::TransitionList::updateEffects([&](Resource::TransitionEffects& effects) { install(effects, get); });
}

} // namespace Effect
