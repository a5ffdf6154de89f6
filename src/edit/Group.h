#pragma once
// A group of objects. Members hold the group through their `group` pointer, so a group
// lives as long as one member does; the group only knows its members by address.
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Edit {

class Object;
class Scene;

class Group {
public:
    std::unordered_set<Object*> members;

    // Takes the object out of its group's member set and empties its group reference.
    static void removeObject(Object& object);
    // Puts the object into the group (leaving its old one first); null leaves only.
    static void joinGroup(Object& object, const std::shared_ptr<Group>& group);
    // For each placed member, the object its layer holds nearest to the member's start.
    static std::vector<std::shared_ptr<Object>> collectObjects(const std::shared_ptr<Group>& group, Scene& scene);
};

// Groups of a file or a list numbered from 1 in order of first appearance, both ways.
class GroupIndexMap {
public:
    // The number of a group, handing out the next one at its first appearance.
    int indexOf(const Group* group);
    // The group of a number, made at its first use.
    std::shared_ptr<Group> groupOf(int index);
private:
    std::unordered_map<const Group*, int> numbers;
    std::unordered_map<int, std::shared_ptr<Group>> groups;
};

} // namespace Edit
