// The scene's selection of objects.
#include "edit/Group.h"
#include "edit/Scene.h"

namespace Edit {

void Scene::Selection::add(const ObjectRef& object, Scene& scene)
{
    // A selected object is not added twice; it is only remembered as reselected until another
    // object is added or the selection is cleared.
    if (object->selected) {
        reselected = object.get();
        return;
    }
    if (scene.getLayerEntry(object->layer).layer->lock)
        return;
    if (object->hasLayerRange)
        hasLayerRangeObject = true;
    maxLayer = std::max(maxLayer, object->layer);
    reselected = nullptr;
    object->selected = true;
    objects.push_back(object);
}

// False means only that the object was already selected. True does not promise an addition, since
// add refuses objects on locked layers.
bool Scene::Selection::addWithGroup(const ObjectRef& object, Scene& scene)
{
    if (object->selected)
        return false;
    if (!object->group) {
        add(object, scene);
        return true;
    }
    for (const auto& member : Group::collectObjects(object->group, scene))
        add(member, scene);
    return true;
}

void Scene::Selection::clear()
{
    reselected = nullptr;
    hasLayerRangeObject = false;
    maxLayer = 0;
    // add relies on this flag to detect duplicates, so an object dropped with it still set could
    // not be selected again.
    for (auto& object : objects)
        object->selected = false;
    objects.clear();
}

std::vector<std::pair<ObjectRef, Undo::EffectRef>> Scene::Selection::findSameEffectEntries(Scene&,
    const Object& object, const Effect::EffectBase* effect) const
{
    std::vector<std::pair<ObjectRef, Undo::EffectRef>> out;
    if (objects.empty())
        return out;
    // The effect is found by identity; one that is not in object.effects gives an empty result.
    const int32_t k = indexOf(object.effects, [effect](const Undo::EffectRef& e) { return e.get() == effect; });
    if (k < 0)
        return out;
    auto& access = Undo::effectAccess();
    const char16_t* name = access.name(*effect);
    for (const auto& other : objects) {
        // Only the same index counts: for k = 2, an object with two effects is skipped, which also
        // keeps the access below in range.
        if (other.get() == &object || other->effects.size() <= size_t(k))
            continue;
        const auto& candidate = other->effects[size_t(k)];
        if (access.name(*candidate) == name)
            out.emplace_back(other, candidate);
    }
    return out;
}

std::vector<Undo::EffectRef> Scene::Selection::findSameEffects(Scene& scene, const Object& object,
    const Effect::EffectBase* effect) const
{
    std::vector<Undo::EffectRef> out;
    for (auto& [o, e] : findSameEffectEntries(scene, object, effect))
        out.push_back(e);
    return out;
}

} // namespace Edit
