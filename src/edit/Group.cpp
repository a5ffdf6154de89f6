/*
 * Keeps the two sides of group membership in step: the object's shared pointer and the group's set
 * of raw addresses. Joining leaves the old group first, and GroupIndexMap turns groups into file
 * numbers and back.
 */
#include "edit/Group.h"

#include "edit/Object.h"
#include "edit/Scene.h"

namespace Edit {

void Group::removeObject(Object& object)
{
    if (object.group) {
        // The erase must come first, since the reset may drop the last reference and destroy the
        // group.
        object.group->members.erase(&object);
        object.group.reset();
    }
}

void Group::joinGroup(Object& object, const std::shared_ptr<Group>& group)
{
    removeObject(object);
    if (!group)
        return;
    object.group = group;
    group->members.insert(&object);
}

std::vector<std::shared_ptr<Object>> Group::collectObjects(const std::shared_ptr<Group>& group, Scene& scene)
{
    std::vector<std::shared_ptr<Object>> out;
    if (!group)
        return out;
    for (Object* member : group->members) {
        if (member->layer == -1)
            continue;
        if (auto found = scene.getLayerEntry(member->layer).findNearestObject(member->start, member->start))
            out.push_back(std::move(found));
    }
    return out;
}

int GroupIndexMap::indexOf(const Group* group)
{
    // The size is taken before the insertion, so the first group gets 1; a known group keeps its
    // number.
    auto [it, inserted] = numbers.try_emplace(group, int(numbers.size()) + 1);
    return it->second;
}

std::shared_ptr<Group> GroupIndexMap::groupOf(int index)
{
    auto& slot = groups[index];
    if (!slot)
        slot = std::make_shared<Group>();
    return slot;
}

} // namespace Edit
