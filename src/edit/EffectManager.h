#pragma once
// The shape rules of an object's effect chain: an input effect first with its output
// second and filters after them, a filter object of filters only, or a control effect
// first. Every caller that builds or edits a chain goes through these operations; they
// change the object in memory only.
#include <cstddef>
#include <cstdint>

#include "edit/Object.h"

namespace Edit::EffectManager {

using Define = Undo::EffectAccess::Define;

// The most effects one object's chain holds. Every filter works on the whole picture, which
// may grow to 16384 x 16384; thousands of them on one object would keep a frame drawing for
// hours, and the settings pane showing them all. A filter past this is refused with
// "too many effects.".
constexpr size_t kMaxEffects = 100;

// G(m, x): whether media or object kind x fits m.
bool isCompatible(int32_t m, int32_t x);

Undo::EffectRef& setEffectByDefine(Object& object, Define define);
Undo::EffectRef& setInputEffect(Object& object, Define define);
Undo::EffectRef& setOutputEffect(Object& object, Define define);
Undo::EffectRef& setFilterEffect(Object& object, Define define);
Undo::EffectRef& setControlEffect(Object& object, Define define);
void refreshOutputEffect(Object& object);
void removeEffect(Object& object, const Effect::EffectBase* effect);
void swapWithPrevFilter(Object& object, const Effect::EffectBase* effect);
void swapWithNextFilter(Object& object, const Effect::EffectBase* effect);
void moveFilterAfter(Object& object, const Effect::EffectBase* effect, const Effect::EffectBase* anchor);
void setSectionCount(Effect::EffectBase& effect, int32_t sectionCount);
int32_t getObjectType(const Object& object);
void copyEffectsTo(const Object& from, Object& to);
// Whether a control effect of this name acts on the layers below its object.
bool isLayerRangeName(const char16_t* registryName);

} // namespace Edit::EffectManager
