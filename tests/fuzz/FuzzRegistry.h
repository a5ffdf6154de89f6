#pragma once
// The effect registry as the program builds it: every built-in effect of both effect
// libraries with the movements, bound into the model's effect table as the edit service
// binds it. Held for the whole fuzzing process.
#include <QGuiApplication>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "edit/EffectBinding.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "undo/UndoService.h"

namespace Fuzz {

// Stops the run when two objects of a layer share a frame: every lookup by frame takes them
// to be apart, whatever file or alias put them there.
inline void requireLayersApart(const Edit::Scene& scene)
{
    for (const auto& entry : scene.layers)
        for (size_t i = 1; entry && i < entry->objects.size(); ++i)
            if (entry->objects[i]->start <= entry->objects[i - 1]->end)
                __builtin_trap();
}

inline Effect::EffectCatalogue builtinEffects()
{
    Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
    const Effect::EffectCatalogue filters = Effect::FilterCatalogue::kinds();
    catalogue.insert(catalogue.end(), filters.begin(), filters.end());
    return catalogue;
}

// Number texts with each kind of movement, for the seeds.
inline constexpr const char* kMovementTexts[] = {
    "0,100,直線移動,1",
    "1.5,-2.0,補間移動,3",
    "0.0,10.0,直線移動(時間制御),0|0.25,0.1,0.25,1",
    "0.0,10.0,補間移動(時間制御),0|0,0,0.1,0.1,0.5,1,0.1,0",
    "-5.0,5.0,ランダム移動,4|30",
    "0.0,1.0,瞬間移動,0",
    "100.0,2.0,移動量指定,4",
    "3.0,9.0,再生範囲,0",
};

// Call from LLVMFuzzerInitialize after Fuzz::initialize().
inline void startRegistry(int* argc, char*** argv)
{
    // Effects keep Qt objects (fonts, images); no display is needed for any of them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    std::setlocale(LC_NUMERIC, "C");
    static std::shared_ptr<System::IniFile> document = System::Config::acquireUserDocument();
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire(builtinEffects());
    Edit::bindEffectFramework();
}

} // namespace Fuzz
